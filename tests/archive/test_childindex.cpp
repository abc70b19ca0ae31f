/*
 * Checks a lookup of sub-directories by their folded name, built from one directory and then kept
 * in step by hand. A text is first turned into key and hash, and the index hands each match to a
 * callback in row order. The tree and the index are separate: a directory added to the tree must
 * also be added to the index, and one removed from the index stays in the tree.
 */
#include "archive/childindex.h"
#include "archive/directorytree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarn;

namespace {

// The texts and rows of the sub-directories found for `text`'s key, as
// many as `most`.
std::vector<std::string> found(const ChildIndex &index, const std::string &text, std::size_t most = 100)
{
    std::string key;
    const std::size_t hash = pathkey::folderHash(key, text);
    std::vector<std::string> lines;
    index.find(key, hash, [&](DirectoryNode *child) {
        lines.push_back(child->text() + " " + std::to_string(child->row()));
        // False ends the search, so with `most` at 1 only the first match is listed.
        return lines.size() < most;
    });
    return lines;
}

} // namespace

TEST(ChildIndexTest, FindsTheSubDirectoriesOfAKeyInTheirOrder)
{
    DirectoryTree tree("base.rez");
    DirectoryNode &root = tree.root();
    for (const char *text : {"Tex", "snd", "TEX", "tex.t", "tex", "\xC9t\xC9"})
        tree.addChild(root, text);
    const ChildIndex index(root);
    EXPECT_EQ(found(index, "tEx"), (std::vector<std::string>{"Tex 0", "TEX 2", "tex 4"}));
    EXPECT_EQ(found(index, "TEX", 1), (std::vector<std::string>{"Tex 0"}));
    // 0xC9 and 0xE9 are one letter in two cases, so both spellings fold to the same key.
    EXPECT_EQ(found(index, "\xE9T\xE9"), (std::vector<std::string>{"\xC9t\xC9 5"}));
    EXPECT_TRUE(found(index, "te").empty());
    EXPECT_TRUE(found(ChildIndex(), "tex").empty());
}

TEST(ChildIndexTest, KeepsUpWithDirectoriesMadeAndTakenOut)
{
    DirectoryTree tree("base.rez");
    DirectoryNode &root = tree.root();
    for (const char *text : {"a", "A", "b", "a", "B"})
        tree.addChild(root, text);
    ChildIndex index(root);
    std::string key;
    DirectoryNode &made = tree.addChild(root, "A");
    index.add(pathkey::folderHash(key, made.text()), made);
    EXPECT_EQ(found(index, "a"), (std::vector<std::string>{"a 0", "A 1", "a 3", "A 5"}));

    // Taken out of the index while still in the tree, as a merge replacing
    // them does before it takes them out together.
    index.remove(root, {0, 2, 3});
    EXPECT_EQ(found(index, "a"), (std::vector<std::string>{"A 1", "A 5"}));
    // Row 2, the first "b", went with the removal; row numbers are unchanged, so "B" is still 4.
    EXPECT_EQ(found(index, "b"), (std::vector<std::string>{"B 4"}));
    index.remove(root, {});
    EXPECT_EQ(found(index, "b"), (std::vector<std::string>{"B 4"}));
}
