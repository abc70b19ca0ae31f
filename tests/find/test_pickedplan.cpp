/*
 * Builds a small directory tree by hand and checks which files a BulkPlan would write and which it
 * refuses, made either from picked entries or from a whole directory. describe() turns a plan into
 * text that is compared whole, so the order of the items and the refusals are checked along with
 * the paths. The last test looks only at what select() leaves to be ripped.
 */
#include "archive/directorytree.h"
#include "export/bulkplan.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using Pictures = BulkPlan::Pictures;

namespace {

// "path [what]" per item, in plan order, then the refused directories.
std::string describe(const BulkPlan &plan)
{
    std::string text;
    for (const BulkPlan::Item &item : plan.items()) {
        text += plan.internalPath(item);
        // A reason is cut to 14 characters, enough to tell them apart: a repeated pick shows as
        // "an earlier ent".
        if (item.action != BulkPlan::Action::Rip)
            text += " [" + plan.reasonFor(item).substr(0, 14) + "]";
        text += '\n';
    }
    for (const BulkProblem &refused : plan.refusedDirectories())
        text += refused.path + " [" + refused.reason + "]\n";
    return text;
}

class PickedPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirectoryNode &root = tree.root();
        DirectoryTree::addEntry(root, makeEntry("readme", "", 0, 5));
        DirectoryNode &textures = dirWith(tree, root, "textures", {makeEntry("sky", "DTX", 0, 7)});
        // Two of these four can be ripped: "odd" is expected to be refused as no file entry, and
        // "a/b" for the slash in its name.
        walls = &dirWith(tree, textures, "walls", {makeEntry("brick", "DTX", 0, 1), makeEntry("mortar", "WAV", 0, 2),
                                         makeEntry("odd", "", 0, 0, 5), makeEntry("a/b", "DTX", 0, 1)});
        DirectoryNode &bad = dirWith(tree, root, "a:b", {makeEntry("lost", "DTX", 0, 1)});
        below = &dirWith(tree, bad, "below", {makeEntry("lost too", "DTX", 0, 1)});
    }

    DirectoryTree tree{"/games/quarn.rez"};
    DirectoryNode *walls = nullptr;
    DirectoryNode *below = nullptr;
};

} // namespace

TEST_F(PickedPlanTest, PicksGoWhereARipOfTheirDirectoryWouldPutThem)
{
    const DirectoryNode *textures = walls->parent();
    // Items keep the order of the picks, not that of the tree. Entry 0 of walls is picked twice;
    // the second stays in the plan as refused, so no two items write one path. The picks in below
    // and in its parent both fail on the name "a:b", which is reported once.
    const BulkPlan plan({{walls, 1}, {&tree.root(), 0}, {walls, 0}, {walls, 2}, {walls, 3}, {walls, 0},
                         {textures, 0}, {below, 0}, {below->parent(), 0}});
    EXPECT_EQ(describe(plan), "textures/walls/mortar.WAV\n"
                              "readme.\n"
                              "textures/walls/brick.DTX\n"
                              "textures/walls/odd. [not a file ent]\n"
                              "textures/walls/a/b.DTX [Cannot rip \"a/]\n"
                              "textures/walls/brick.DTX [an earlier ent]\n"
                              "textures/sky.DTX\n"
                              "a:b [its name is not a usable folder name]\n");
    // Refused items do not count: mortar 2, readme 5, brick 1 and sky 7 bytes make 4 files and 15
    // bytes.
    EXPECT_EQ(plan.fileCount(), 4);
    EXPECT_EQ(plan.byteCount(), 15);
    EXPECT_EQ(plan.startFolder(), "");

    // The deepest folder that holds every pick.
    EXPECT_EQ(BulkPlan(std::vector<EntryRef>{{walls, 0}, {walls, 1}}).startFolder(), "textures/walls/");
    EXPECT_EQ(BulkPlan(std::vector<EntryRef>{{walls, 0}, {textures, 0}}).startFolder(), "textures/");
    EXPECT_EQ(describe(BulkPlan(std::vector<EntryRef>{})), "");
}

TEST_F(PickedPlanTest, PicturesAloneLeaveOutWhatIsNoTextureAndCountIt)
{
    const BulkPlan picked({{walls, 0}, {walls, 1}, {walls, 2}, {walls, 3}, {&tree.root(), 0}}, Pictures::Only);
    EXPECT_EQ(describe(picked), "textures/walls/brick.png\n"
                                "textures/walls/a/b.png [Cannot rip \"a/]\n");
    // mortar, odd and readme are counted here. a/b is a texture, so it stays in the plan as
    // refused and is in neither count.
    EXPECT_EQ(picked.notPictureCount(), 3);
    EXPECT_EQ(picked.fileCount(), 1);

    // A directory's plan the same way; its pictures are chosen by their
    // textures' paths.
    BulkPlan whole(tree.root(), Pictures::Only);
    // select() returns the patterns that matched nothing: sky is matched as textures/sky.DTX, not
    // by its png name.
    EXPECT_EQ(whole.select({"*/BRICK.dtx", "textures/sky.png"}, LetterCase::Ignore),
              std::vector<std::string>{"textures/sky.png"});
    // describe() prints refusals too, so select() has dropped a/b and a:b along with sky.
    EXPECT_EQ(describe(whole), "textures/walls/brick.png\n");
}

TEST_F(PickedPlanTest, PatternsIgnoreCaseWhenAskedTo)
{
    const struct {
        const char *pattern;
        LetterCase letterCase;
        const char *chosen;
    } cases[] = {
        {"*.dtx", LetterCase::Exact, ""},
        {"*.dtx", LetterCase::Ignore, "textures/sky.DTX\ntextures/walls/brick.DTX\n"},
        {"TEXTURES/WALLS", LetterCase::Ignore, "textures/walls/brick.DTX\ntextures/walls/mortar.WAV\n"},
        {"TEXTURES/WALLS", LetterCase::Exact, ""},
    };
    for (const auto &c : cases) {
        BulkPlan plan(*walls->parent());
        plan.select({c.pattern}, c.letterCase);
        std::string chosen;
        // a/b.DTX fits "*.dtx" and odd lies in walls, but neither has the action Rip.
        for (const BulkPlan::Item &item : plan.items())
            if (item.action == BulkPlan::Action::Rip)
                chosen += plan.internalPath(item) + '\n';
        EXPECT_EQ(chosen, c.chosen) << c.pattern;
    }
}
