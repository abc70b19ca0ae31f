/*
 * Stacks two archives with case twins among their directories, reads the merged tree through a
 * BrowsedTree and checks that it matches an equal stack read through its finished tree. The walk
 * takes the reading of a node as a parameter, so one traversal serves both: for the browsed tree
 * it goes through the accessors that merge a directory on request.
 */
#include "archive/archivestack.h"
#include "archive/browsedtree.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Every directory and file, read through `read(node)` before its children
// and entries are looked at, depth first: "PATH/" and "PATH ARCHIVE".
template <typename Read>
std::vector<std::string> walk(const DirectoryNode &root, const Read &read)
{
    std::vector<std::string> lines;
    std::vector<std::pair<const DirectoryNode *, std::string>> pending{{&root, ""}};
    while (!pending.empty()) {
        const auto [node, path] = pending.back();
        pending.pop_back();
        // The reading comes first because it may be what merges the node; entries taken before it
        // could lack those of later archives.
        const DirectoryNode &whole = read(*node);
        lines.push_back(path + "/");
        for (const EntryRecord &entry : whole.entries())
            lines.push_back(path + "/" + std::string(entry.name.view()) + " " + std::to_string(entry.archive));
        for (int i = whole.childCount() - 1; i >= 0; --i)
            pending.push_back({whole.child(i), path + "/" + whole.child(i)->text()});
    }
    return lines;
}

} // namespace

TEST(BrowsedTreeTest, WhatItHandsOutIsMergedWhateverIsReadFirst)
{
    TempDir dir;
    const DirLayout base{"", {{"readme", "TXT", "a"}},
                         {DirLayout{"sounds", {{"door", "WAV", "base"}}, {DirLayout{"deep", {{"x", "WAV", "x"}}, {}}}},
                          DirLayout{"Sounds", {{"step", "WAV", "twin"}}, {}}}};
    const DirLayout mod{"", {}, {DirLayout{"SOUNDS", {{"door", "WAV", "mod"}}, {DirLayout{"DEEP", {{"y", "WAV", "y"}}, {}}}},
                                 DirLayout{"new", {{"z", "DAT", "z"}}, {}}}};
    const auto open = [&](const std::string &name, const DirLayout &layout) {
        return openArchive(dir.write(name, rezwriter::buildArchive(layout))).archive;
    };
    const auto browsed = std::make_shared<const ArchiveStack>(
        std::vector<std::shared_ptr<const OpenArchive>>{open("base.rez", base), open("mod.rez", mod)});
    const ArchiveStack whole(std::vector<std::shared_ptr<const OpenArchive>>{open("base2.rez", base), open("mod2.rez", mod)});

    const BrowsedTree tree(browsed);
    const auto lines = walk(tree.root(), [&](const DirectoryNode &node) -> const DirectoryNode & {
        // Through the accessors alone: the node's own children and entries
        // are merged by the reading.
        EXPECT_EQ(tree.childCount(node), node.childCount());
        // The same list object, so the entries read from the node itself are the merged ones.
        EXPECT_EQ(&tree.entries(node), &node.entries());
        return node;
    });
    // Paths start below the root, whose text does not enter them, so the differing file names
    // base.rez and base2.rez do not show.
    EXPECT_EQ(lines, walk(whole.tree().root(), [](const DirectoryNode &node) -> const DirectoryNode & { return node; }));
    // Archive 1: the mod's door replaced the base's, under the base's spelling of the directory.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "/sounds/door 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "/sounds/deep/y 1"), lines.end());

    // A tree alone is read as it is.
    const auto alone = openAndDump(dir.write("alone.rez", rezwriter::buildArchive(base))).tree;
    const BrowsedTree plain(alone);
    EXPECT_EQ(&plain.root(), &alone->root());
    // sounds and Sounds stay two when their archive is read alone, as it does not merge its own
    // case twins.
    EXPECT_EQ(plain.childCount(plain.root()), 2);
}
