#include "archive/directorytree.h"
#include "export/bulkplan.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using Pictures = BulkPlan::Pictures;

namespace {

// What an item that is not ripped is told as: its action, or the start of
// the reason the plan gives for it.
enum class Told { Action, Reason };

// "path [what]" per item, in plan order, then the refused directories.
std::string describe(const BulkPlan &plan, Told told = Told::Action)
{
    std::string text;
    for (const BulkPlan::Item &item : plan.items()) {
        text += plan.internalPath(item);
        if (told == Told::Reason && item.action != BulkPlan::Action::Rip)
            text += " [" + plan.reasonFor(item).substr(0, 14) + "]";
        else
            switch (item.action) {
            case BulkPlan::Action::Rip: break;
            case BulkPlan::Action::NotAFile: text += " [not a file]"; break;
            case BulkPlan::Action::Refused: text += " [refused]"; break;
            case BulkPlan::Action::Duplicate: text += " [duplicate]"; break;
            }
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

TEST(BulkPlanTest, FollowsTheTreeAndMirrorsItsDirectories)
{
    DirectoryTree tree("/games/quarn.rez");
    DirectoryNode &root = tree.root();
    DirectoryTree::addEntry(root, makeEntry("readme", "", 0, 5));
    DirectoryTree::addEntry(root, makeEntry("EntType05 at 1FC", "", 0, 0, 5));
    DirectoryNode &textures = dirWith(tree, root, "textures", {makeEntry("sky", "DTX", 0, 1)});
    dirWith(tree, textures, "walls", {makeEntry("brick", "DTX", 0, 1), makeEntry("caf\xE9", "", 0, 1)});
    dirWith(tree, root, "empty", {});
    // Two directories naming one extent: each gets its own folder.
    dirWith(tree, root, "one", {makeEntry("door", "WAV", 0, 1)});
    dirWith(tree, root, "two", {makeEntry("door", "WAV", 0, 1)});

    const BulkPlan whole(root);
    EXPECT_EQ(describe(whole), "readme.\n"
                               "EntType05 at 1FC. [not a file]\n"
                               "textures/sky.DTX\n"
                               "textures/walls/brick.DTX\n"
                               "textures/walls/caf\xC3\xA9.\n"
                               "one/door.WAV\n"
                               "two/door.WAV\n");
    EXPECT_EQ(whole.fileCount(), 6);
    EXPECT_EQ(whole.byteCount(), 10);
    EXPECT_EQ(whole.notAFileCount(), 1);
    EXPECT_EQ(whole.startFolder(), "");

    // A directory's plan puts its files where the whole archive's would.
    const BulkPlan walls(*textures.child(0));
    EXPECT_EQ(describe(walls), "textures/walls/brick.DTX\ntextures/walls/caf\xC3\xA9.\n");
    EXPECT_EQ(walls.startFolder(), "textures/walls/");
}

TEST(BulkPlanTest, RefusesWhatCannotBeRippedAndSaysWhy)
{
    DirectoryTree tree("/games/quarn.rez");
    DirectoryNode &root = tree.root();
    dirWith(tree, root, "walls", {makeEntry("brick", "DTX", 0, 1), makeEntry("brick", "DTX", 0, 2),
                                  makeEntry("../x", "DTX", 0, 1), makeEntry("neg", "DAT", 0, -4),
                                  makeEntry("", "", 0, 1)});
    // The same text twice in one place is one folder: its second brick is a
    // duplicate, its mortar is not.
    dirWith(tree, root, "walls", {makeEntry("brick", "DTX", 0, 3), makeEntry("mortar", "DTX", 0, 1)});
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "c:"}) {
        DirectoryNode &node = dirWith(tree, root, bad, {makeEntry("lost", "DTX", 0, 1)});
        dirWith(tree, node, "below", {makeEntry("lost too", "DTX", 0, 1)});
    }
    const BulkPlan plan(root);
    EXPECT_EQ(describe(plan), "walls/brick.DTX\n"
                              "walls/brick.DTX [duplicate]\n"
                              "walls/../x.DTX [refused]\n"
                              "walls/neg.DAT [refused]\n"
                              "walls/. [refused]\n"
                              "walls/brick.DTX [duplicate]\n"
                              "walls/mortar.DTX\n"
                              " [its name is not a usable folder name]\n"
                              ". [its name is not a usable folder name]\n"
                              ".. [its name is not a usable folder name]\n"
                              "a/b [its name is not a usable folder name]\n"
                              "a\\b [its name is not a usable folder name]\n"
                              "c: [its name is not a usable folder name]\n");
    const BulkPlan::Item &negative = plan.items()[3];
    EXPECT_NE(plan.reasonFor(negative).find("its size is negative (-4)"), std::string::npos);
    EXPECT_EQ(plan.reasonFor(plan.items()[1]), "an earlier entry of this rip has the same target");

    // Ripping a directory below a refused one refuses the whole rip.
    DirectoryNode &up = dirWith(tree, root, "..", {});
    const BulkPlan below(dirWith(tree, up, "fine", {makeEntry("x", "DTX", 0, 1)}));
    EXPECT_EQ(describe(below), ".. [its name is not a usable folder name]\n");
}

TEST(BulkPlanTest, PatternsChooseFilesAndWholeDirectories)
{
    DirectoryTree tree("/games/quarn.rez");
    DirectoryNode &root = tree.root();
    DirectoryTree::addEntry(root, makeEntry("readme", "", 0, 1));
    DirectoryNode &textures = dirWith(tree, root, "textures", {makeEntry("sky", "DTX", 0, 1)});
    dirWith(tree, textures, "walls", {makeEntry("brick01", "DTX", 0, 1), makeEntry("brick02", "PCX", 0, 1)});
    dirWith(tree, root, "sounds", {makeEntry("door", "WAV", 0, 1)});
    const struct {
        std::vector<std::string> patterns;
        const char *chosen;
    } cases[] = {
        {{}, "readme.\ntextures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/walls/brick02.PCX\nsounds/door.WAV\n"},
        {{"*.DTX"}, "textures/sky.DTX\ntextures/walls/brick01.DTX\n"},
        {{"textures/walls"}, "textures/walls/brick01.DTX\ntextures/walls/brick02.PCX\n"},
        {{"textures/walls/"}, "textures/walls/brick01.DTX\ntextures/walls/brick02.PCX\n"},
        {{"textures/*/brick0?.*"}, "textures/walls/brick01.DTX\ntextures/walls/brick02.PCX\n"},
        {{"sounds", "readme."}, "readme.\nsounds/door.WAV\n"},
        {{"text"}, ""},
        {{"*.wav"}, ""}, // case counts
    };
    for (const auto &c : cases) {
        BulkPlan plan(root);
        plan.select(c.patterns);
        EXPECT_EQ(describe(plan), c.chosen) << (c.patterns.empty() ? "(none)" : c.patterns.front());
    }

    // A directory with nothing to rip is still there to be named; a picture
    // goes with its texture.
    dirWith(tree, root, "empty", {});
    BulkPlan plan(root, BulkPlan::Pictures::Beside);
    EXPECT_EQ(plan.select({"empty", "sounds/", "nowhere", "*/sky.DTX"}), std::vector<std::string>{"nowhere"});
    EXPECT_EQ(describe(plan), "textures/sky.DTX\ntextures/sky.png\nsounds/door.WAV\n");
}

TEST(BulkPlanTest, PicturesFilesAndFoldersShareOneNameSpaceAndTheFirstWins)
{
    DirectoryTree tree("/games/quarn.rez");
    DirectoryNode &root = tree.root();
    // The archive's own logo.png comes first; the textures' pictures are
    // then duplicates, as is the second texture itself.
    DirectoryNode &ui = dirWith(tree, root, "ui", {makeEntry("logo", "png", 0, 1), makeEntry("logo", "DTX", 0, 1),
                                                  makeEntry("logo", "DTX", 0, 2), makeEntry("a", "b", 0, 1),
                                                  makeEntry("sky", "DTX", 0, 1), makeEntry("moon", "DTX", 0, 1),
                                                  makeEntry("moon", "png", 0, 7)});
    // The archive's own moon.png, though it comes after moon.DTX, keeps its
    // name: the picture made gives way.
    // The files "a.b" and "sky.png" (a picture) come before the directories
    // of those names in the same place: the files win.
    dirWith(tree, ui, "a.b", {makeEntry("inside", "DAT", 0, 1)});
    dirWith(tree, ui, "sky.png", {makeEntry("inside", "DAT", 0, 1)});
    // Two directories "x" share a folder; the first makes "x/y.z" a folder
    // before the second's file "y.z" comes: the folder wins.
    DirectoryNode &x = dirWith(tree, ui, "x", {});
    dirWith(tree, x, "y.z", {makeEntry("deep", "DAT", 0, 1)});
    dirWith(tree, ui, "x", {makeEntry("y", "z", 0, 1)});

    const BulkPlan plan(root, BulkPlan::Pictures::Beside);
    EXPECT_EQ(describe(plan), "ui/logo.png\n"
                              "ui/logo.DTX\n"
                              "ui/logo.png [duplicate]\n"
                              "ui/logo.DTX [duplicate]\n"
                              "ui/logo.png [duplicate]\n"
                              "ui/a.b\n"
                              "ui/sky.DTX\n"
                              "ui/sky.png\n"
                              "ui/moon.DTX\n"
                              "ui/moon.png [duplicate]\n"
                              "ui/moon.png\n"
                              "ui/x/y.z/deep.DAT\n"
                              "ui/x/y.z [duplicate]\n"
                              "ui/a.b [an earlier file of this rip has the same name]\n"
                              "ui/sky.png [an earlier file of this rip has the same name]\n");
    EXPECT_EQ(plan.fileCount(), 8);
    EXPECT_EQ(plan.byteCount(), 13); // pictures have no size until written
}

TEST_F(PickedPlanTest, PicksGoWhereARipOfTheirDirectoryWouldPutThem)
{
    const DirectoryNode *textures = walls->parent();
    const BulkPlan plan({{walls, 1}, {&tree.root(), 0}, {walls, 0}, {walls, 2}, {walls, 3}, {walls, 0},
                         {textures, 0}, {below, 0}, {below->parent(), 0}});
    EXPECT_EQ(describe(plan, Told::Reason), "textures/walls/mortar.WAV\n"
                              "readme.\n"
                              "textures/walls/brick.DTX\n"
                              "textures/walls/odd. [not a file ent]\n"
                              "textures/walls/a/b.DTX [Cannot rip \"a/]\n"
                              "textures/walls/brick.DTX [an earlier ent]\n"
                              "textures/sky.DTX\n"
                              "a:b [its name is not a usable folder name]\n");
    EXPECT_EQ(plan.fileCount(), 4);
    EXPECT_EQ(plan.byteCount(), 15);
    EXPECT_EQ(plan.startFolder(), "");

    // The deepest folder that holds every pick.
    EXPECT_EQ(BulkPlan(std::vector<EntryRef>{{walls, 0}, {walls, 1}}).startFolder(), "textures/walls/");
    EXPECT_EQ(BulkPlan(std::vector<EntryRef>{{walls, 0}, {textures, 0}}).startFolder(), "textures/");
    EXPECT_EQ(describe(BulkPlan(std::vector<EntryRef>{}), Told::Reason), "");
}

TEST_F(PickedPlanTest, PicturesAloneLeaveOutWhatIsNoTextureAndCountIt)
{
    const BulkPlan picked({{walls, 0}, {walls, 1}, {walls, 2}, {walls, 3}, {&tree.root(), 0}}, Pictures::Only);
    EXPECT_EQ(describe(picked, Told::Reason), "textures/walls/brick.png\n"
                                "textures/walls/a/b.png [Cannot rip \"a/]\n");
    EXPECT_EQ(picked.notPictureCount(), 3);
    EXPECT_EQ(picked.fileCount(), 1);

    // A directory's plan the same way; its pictures are chosen by their
    // textures' paths.
    BulkPlan whole(tree.root(), Pictures::Only);
    EXPECT_EQ(whole.select({"*/BRICK.dtx", "textures/sky.png"}, LetterCase::Ignore),
              std::vector<std::string>{"textures/sky.png"});
    EXPECT_EQ(describe(whole, Told::Reason), "textures/walls/brick.png\n");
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
        for (const BulkPlan::Item &item : plan.items())
            if (item.action == BulkPlan::Action::Rip)
                chosen += plan.internalPath(item) + '\n';
        EXPECT_EQ(chosen, c.chosen) << c.pattern;
    }
}
