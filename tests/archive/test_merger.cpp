/*
 * Merges trees of later archives into the tree of archive 0 and checks both the resulting
 * directories and the log of replaced files. Later roots are first added with their archive
 * numbers; nothing below a directory merges until it is asked for, unless a replacement needs it
 * sooner. The log holds an index into a shared list of folder texts, together with the entry
 * replaced and the archive that replaced it. A test therefore sets up all its trees, calls
 * `addAll`, and then merges step by step or the whole at once.
 */
#include "archive/directorytree.h"
#include "archive/merger.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;

namespace {

// A directory's entries as "NAME.TAG ARCHIVE", then its sub-directories.
std::vector<std::string> linesOf(const DirectoryNode &node)
{
    // Keeps the order of the entries and rows, so the tests also see where a merged file was
    // placed.
    std::vector<std::string> lines;
    for (const EntryRecord &entry : node.entries())
        lines.push_back(std::string(entry.name.view()) + "." + std::string(entry.typeTag.view()) + " "
                        + std::to_string(entry.archive));
    for (int i = 0; i < node.childCount(); ++i)
        lines.push_back(node.child(i)->text() + "/");
    return lines;
}

// The tree of archive 0 and the trees of later archives, merged by hand.
class MergerTest : public ::testing::Test {
protected:
    DirectoryTree &laterTree()
    {
        // The trees are held by pointer, so a reference returned earlier stays good when the
        // vector grows.
        later.push_back(std::make_unique<DirectoryTree>("layer" + std::to_string(later.size() + 1)));
        return *later.back();
    }
    void addAll()
    {
        // Numbers start at 1, as 0 is the base: the first later tree becomes archive 1. Call this
        // once, after all trees are filled.
        for (std::size_t i = 0; i < later.size(); ++i)
            merger.add(later[i]->root(), static_cast<std::uint8_t>(i + 1));
    }
    // The log of shadowed versions as "FOLDER/NAME.TAG IN BY".
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        // An entry's own archive comes first, then the one that replaced it: "d/x.T 0 1" is
        // archive 0's file replaced by archive 1's.
        for (const ShadowedEntry &version : shadowed)
            lines.push_back(folders[version.folder] + std::string(version.entry.name.view()) + "."
                            + std::string(version.entry.typeTag.view()) + " " + std::to_string(version.entry.archive)
                            + " " + std::to_string(version.by));
        return lines;
    }

    DirectoryTree tree{"base.rez"};
    std::vector<std::unique_ptr<DirectoryTree>> later;
    std::vector<ShadowedEntry> shadowed;
    std::vector<std::string> folders;
    // Declared last, so it is made after the tree and the two lists it is given and destroyed
    // before them.
    Merger merger{tree, shadowed, folders};
};

} // namespace

TEST_F(MergerTest, ADirectoryMergesOnlyWhenAskedFor)
{
    dirWith(tree, tree.root(), "d", {makeEntry("x", "T"), makeEntry("y", "T")});
    DirectoryTree &patch = laterTree();
    DirectoryTree::addEntry(patch.root(), makeEntry("n", "T"));
    dirWith(patch, patch.root(), "D", {makeEntry("X", "t"), makeEntry("z", "T")});
    addAll();

    merger.merge(tree.root(), false);
    EXPECT_EQ(linesOf(tree.root()), (std::vector<std::string>{"n.T 1", "d/"}));
    DirectoryNode &d = *tree.root().child(0);
    // The root's merge matched "D" to the existing "d" and added no second directory, but left the
    // files in it as they were.
    EXPECT_EQ(linesOf(d), (std::vector<std::string>{"x.T 0", "y.T 0"}));
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(merger.waiting());

    merger.merge(d, false);
    // "X.t" takes the position of the "x.T" it replaces, and "z", which replaces nothing, goes to
    // the end.
    EXPECT_EQ(linesOf(d), (std::vector<std::string>{"X.t 1", "y.T 0", "z.T 1"}));
    EXPECT_EQ(log(), (std::vector<std::string>{"d/x.T 0 1"}));
    EXPECT_FALSE(merger.waiting());
}

TEST_F(MergerTest, WhatWaitsBelowADirectoryMergesBeforeAFileReplacesIt)
{
    // The directory's name is the same path as a file "a" with tag "T": both fold to "a.t", so one
    // can replace the other.
    dirWith(tree, tree.root(), "a.t", {makeEntry("x", "T")});
    DirectoryTree &patch = laterTree();
    dirWith(patch, patch.root(), "A.T", {makeEntry("y", "T")});
    DirectoryTree::addEntry(laterTree().root(), makeEntry("a", "T"));
    addAll();

    // Asked for the root alone, archive 1's "A.T" still merges into "a.t"
    // first: archive 2's file replaces its "y" too.
    merger.merge(tree.root(), false);
    EXPECT_EQ(linesOf(tree.root()), (std::vector<std::string>{"a.T 2"}));
    // "y" came from archive 1 and is logged so, which is only possible if it had merged before the
    // directory went. The folder is told in the base's spelling.
    EXPECT_EQ(log(), (std::vector<std::string>{"a.t/x.T 0 2", "a.t/y.T 1 2"}));
    EXPECT_FALSE(merger.waiting());
}

TEST_F(MergerTest, ManyLaterDirectoriesOfOnePathMergeAsFewWould)
{
    // More later case twins than walk the earlier directory: the rest find
    // what they replace in its index, and each earlier twin beside it is
    // replaced once by all of them together.
    dirWith(tree, tree.root(), "d", {makeEntry("f0", "T"), makeEntry("f1", "T"), makeEntry("f2", "T"),
                                     makeEntry("f3", "T"), makeEntry("keep", "T")});
    dirWith(tree, tree.root(), "D", {makeEntry("F3", "t"), makeEntry("other", "T")});
    DirectoryTree &patch = laterTree();
    // Each twin brings one file, F0 to F3, under alternating spellings. All four merge into the
    // first "d", whatever their own case.
    for (int i = 0; i < 4; ++i)
        dirWith(patch, patch.root(), i % 2 ? "D" : "d", {makeEntry("F" + std::to_string(i), "T")});
    addAll();
    merger.merge(tree.root(), true);
    EXPECT_EQ(linesOf(*tree.root().child(0)),
              (std::vector<std::string>{"F0.T 1", "F1.T 1", "F2.T 1", "F3.T 1", "keep.T 0"}));
    // "F3.t" is replaced here too, although the new "F3" went into "d": a path has to lose its
    // earlier version in every twin.
    EXPECT_EQ(linesOf(*tree.root().child(1)), (std::vector<std::string>{"other.T 0"}));
    std::vector<std::string> replaced = log();
    // Only which versions were replaced is checked, not the order of the log; sorting puts "D/"
    // before "d/", as capitals have the lower codes.
    std::sort(replaced.begin(), replaced.end());
    EXPECT_EQ(replaced, (std::vector<std::string>{"D/F3.t 0 1", "d/f0.T 0 1", "d/f1.T 0 1", "d/f2.T 0 1",
                                                  "d/f3.T 0 1"}));
    EXPECT_FALSE(merger.waiting());
}
