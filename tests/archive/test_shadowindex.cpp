/*
 * Stacks three archives holding the same file in differently spelled folders and asks which
 * archives' versions the final file replaced. The index is made from the stack before the folder
 * has merged, so it has to take in what later merges replace. The order matters: the folder is
 * merged first, then its entry is looked up, then the index is asked with the folder's key and
 * that entry.
 */
#include "archive/archivestack.h"
#include "archive/shadowindex.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Compares the exact spelling, unlike the lookups under test, so finding "textures" also shows
// that the merged folder kept the base's text.
const DirectoryNode *childNamed(const DirectoryNode &node, const std::string &text)
{
    for (int i = 0; i < node.childCount(); ++i)
        if (node.child(i)->text() == text)
            return node.child(i);
    return nullptr;
}

// The pointer leads into the node's own entries, so it is fetched anew after a merge that may
// change them.
const EntryRecord *entryNamed(const DirectoryNode &node, const std::string &name)
{
    for (const EntryRecord &entry : node.entries())
        if (entry.name.view() == name)
            return &entry;
    return nullptr;
}

} // namespace

TEST(ShadowIndexTest, TellsWhichArchivesVersionsAFileReplacesAsItsFolderMerges)
{
    TempDir dir;
    const DirLayout base{"", {{"readme", "TXT", "base"}}, {DirLayout{"textures", {{"sky", "DTX", "base sky"}}, {}}}};
    const DirLayout patch{"", {}, {DirLayout{"TEXTURES", {{"SKY", "dtx", "patch sky"}}, {}}}};
    const DirLayout mod{"", {{"new", "DAT", "mod"}}, {DirLayout{"Textures", {{"sky", "DTX", "mod sky"}}, {}}}};
    std::vector<std::shared_ptr<const OpenArchive>> archives;
    for (const auto &[name, layout] : {std::pair{"base.rez", base}, std::pair{"patch.rez", patch}, std::pair{"mod.rez", mod}})
        archives.push_back(openArchive(dir.write(name, rezwriter::buildArchive(layout))).archive);
    const auto stack = std::make_shared<const ArchiveStack>(std::move(archives));
    const ShadowIndex index(stack);

    const DirectoryNode &root = stack->sharedTreeSoFar()->root();
    const DirectoryNode *textures = childNamed(root, "textures");
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(ShadowIndex::folderKey(root), "");
    // A folder's key ends in a slash, while the root's is empty.
    EXPECT_EQ(ShadowIndex::folderKey(*textures), "textures/");

    // The root's files are merged at opening; the folder's once it is asked for.
    EXPECT_EQ(index.replaced("", *entryNamed(root, "readme")), nullptr);
    // A file with a single version, be it from the base or the top archive, gives null rather than
    // an empty list.
    EXPECT_EQ(index.replaced("", *entryNamed(root, "new")), nullptr);
    stack->mergeFolder(*textures);
    const EntryRecord *sky = entryNamed(*textures, "sky");
    ASSERT_NE(sky, nullptr);
    // The mod is archive 2 and its version is the one left; those of 0 and 1 are told in load
    // order.
    EXPECT_EQ(sky->archive, 2);
    const std::vector<std::uint8_t> *replaced = index.replaced("textures/", *sky);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(*replaced, (std::vector<std::uint8_t>{0, 1}));
}
