/*
 * Checks the index that finds which files and sub-directories of an earlier directory a later one
 * replaces. Files are addressed by position and directories by row, and both must stay valid while
 * a merge is under way. So replacing happens in two stages: things are first marked gone or
 * dropped from the lookup, then removed from the tree in one go. The fixture sets up one earlier
 * directory and the gathered steps of one later directory, and each test makes its own index.
 */
#include "archive/directorytree.h"
#include "archive/mergeindex.h"
#include "archive/pathsteps.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;

namespace {

// Entries of the earlier directory need an archive number, since only versions from archives
// before the merging one may be replaced.
EntryRecord of(std::uint8_t archive, std::string_view name, std::string_view tag)
{
    EntryRecord entry = makeEntry(name, tag);
    entry.archive = archive;
    return entry;
}

std::vector<std::string> namesOf(const DirectoryNode &node)
{
    std::vector<std::string> names;
    for (const EntryRecord &entry : node.entries())
        names.emplace_back(entry.name.view());
    for (int i = 0; i < node.childCount(); ++i)
        names.push_back(node.child(i)->text() + "/");
    return names;
}

// A directory of the tree, merged into by archives 1 and 2 so far, and the
// steps of a later directory of archive 2.
class MergeIndexTest : public ::testing::Test {
protected:
    // Positions matter to the tests: a.T 0, b.T 1, A.t 2, C.t 3, c.T 4 and odd 5, then the
    // sub-directories d, s and D in rows 0 to 2. The later directory asks for "a.t", "c.t" and the
    // directory "d".
    MergeIndexTest()
    {
        for (const EntryRecord &entry : {of(0, "a", "T"), of(0, "b", "T"), of(1, "A", "t"), of(2, "C", "t"),
                                         of(0, "c", "T"), of(0, "odd", "")})
            DirectoryTree::addEntry(earlier, entry);
        tree.addChild(earlier, "d");
        tree.addChild(earlier, "s");
        tree.addChild(earlier, "D");
        DirectoryNode &from = dirWith(later, later.root(), "x", {makeEntry("A", "T"), makeEntry("c", "t")});
        later.addChild(from, "D");
        steps.collect({&from});
    }

    std::vector<std::string> matches(const MergeIndex &index)
    {
        // 2 is the merging archive, so "C.t" at position 3, itself from archive 2, is no match.
        // `found` is reused by each call, and the second is expected to hold only its own matches.
        index.findFiles(steps, 2, found);
        std::vector<std::string> lines;
        for (const auto &[position, step] : found)
            lines.push_back(std::to_string(position) + " " + std::string(steps.keyOf(*step)));
        return lines;
    }

    DirectoryTree tree{"base.rez"};
    // Members are initialised in the order they are declared, so `tree` has to stand before this
    // reference into it.
    DirectoryNode &earlier = tree.addChild(tree.root(), "x");
    DirectoryTree later{"mod.rez"};
    PathSteps steps;
    std::vector<std::pair<std::uint32_t, PathStep *>> found;
};

} // namespace

TEST_F(MergeIndexTest, FindsTheEarlierVersionsAWalkWouldFindInItsOrder)
{
    MergeIndex index;
    EXPECT_FALSE(index.made());
    index.make(earlier);
    ASSERT_TRUE(index.made());
    // Of archives before 2 only, both versions of "a.t", in the directory's
    // order.
    EXPECT_EQ(matches(index), (std::vector<std::string>{"0 a.t", "2 a.t", "4 c.t"}));
    index.setGone(0, true);
    index.setGone(4, true);
    EXPECT_TRUE(index.isGone(4));
    // A position past the last entry counts as not gone.
    EXPECT_FALSE(index.isGone(99));
    EXPECT_EQ(matches(index), (std::vector<std::string>{"2 a.t"}));

    // A later file took the place of the first; the rest goes.
    index.setGone(0, false);
    index.setGone(2, true);
    index.dropGone();
    // Positions 2 and 4 were still marked, so "A" and "c" went; "C" stays, as it is the merging
    // archive's own.
    EXPECT_EQ(namesOf(earlier), (std::vector<std::string>{"a", "b", "C", "odd", "d/", "s/", "D/"}));

    index.clear();
    EXPECT_FALSE(index.made());
}

TEST_F(MergeIndexTest, DirectoriesReplacedGoFromTheIndexAtOnceAndFromTheTreeTogether)
{
    MergeIndex index;
    index.make(earlier);
    std::string key;
    const std::size_t hash = pathkey::folderHash(key, "D");
    // Reads each row from the node at the time of the call, so it shows both what the index still
    // finds and whether rows have shifted.
    const auto rowsOf = [&] {
        std::vector<int> rows;
        index.children().find(key, hash, [&rows](DirectoryNode *child) {
            rows.push_back(child->row());
            return true;
        });
        return rows;
    };
    EXPECT_EQ(rowsOf(), (std::vector<int>{0, 2}));
    index.replace({0});
    EXPECT_EQ(rowsOf(), (std::vector<int>{2}));
    EXPECT_EQ(earlier.childCount(), 3); // rows stay true until taken out
    index.replace({1});

    std::vector<std::unique_ptr<DirectoryNode>> graveyard;
    // Rows 0 and 1, "d" and "s", leave together, and only now does "D" move from row 2 to 0. The
    // graveyard takes ownership, so the removed nodes can still be read through it.
    index.takeOut(tree, graveyard);
    EXPECT_EQ(namesOf(earlier), (std::vector<std::string>{"a", "b", "A", "C", "c", "odd", "D/"}));
    EXPECT_EQ(earlier.child(0)->row(), 0);
    ASSERT_EQ(graveyard.size(), 2u);
    EXPECT_EQ(graveyard[0]->text(), "d");
    // The root, "x" and "D" are left.
    EXPECT_EQ(tree.nodeCount(), 3);
    // With nothing replaced since, taking out again changes nothing.
    index.takeOut(tree, graveyard);
    EXPECT_EQ(graveyard.size(), 2u);
}
