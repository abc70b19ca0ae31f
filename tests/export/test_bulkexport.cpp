#include "archive/directorytree.h"
#include "export/bulkexport.h"
#include "export/bulkplan.h"
#include "platform/ioerror.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// "path [action]" per item, in plan order, and the refused directories.
std::string describe(const BulkPlan &plan)
{
    std::string text;
    for (const BulkPlan::Item &item : plan.items()) {
        text += plan.internalPath(item);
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

// Runs a whole rip; returns what it did.
BulkExport::Summary ripAll(BulkPlan plan, const std::string &archive, const std::string &base, int pictureThreads = -1)
{
    BulkExport rip(std::move(plan), archive, base);
    rip.setPictureThreads(pictureThreads);
    rip.start();
    while (!rip.atEnd())
        rip.step();
    return rip.summary();
}

std::string problemsOf(const BulkExport::Summary &summary)
{
    std::string text;
    for (const BulkProblem &problem : summary.problems)
        text += problem.path + ": " + problem.reason + "\n";
    return text;
}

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
                                                  makeEntry("sky", "DTX", 0, 1)});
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
                              "ui/x/y.z/deep.DAT\n"
                              "ui/x/y.z [duplicate]\n"
                              "ui/a.b [an earlier file of this rip has the same name]\n"
                              "ui/sky.png [an earlier file of this rip has the same name]\n");
    EXPECT_EQ(plan.fileCount(), 6);
    EXPECT_EQ(plan.byteCount(), 5); // pictures have no size until written
}

class BulkExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path() + "/games";
        fs::create_directories(folder);
        out = dir.path() + "/out";
    }

    // Writes the archive and returns its tree.
    std::shared_ptr<DirectoryTree> archiveOf(const DirLayout &layout)
    {
        archive = folder + "/quarn.rez";
        rezwriter::writeFile(archive, rezwriter::buildArchive(layout));
        const Opened opened = openAndDump(archive);
        EXPECT_EQ(opened.outcome, Opened::Complete) << opened.error;
        return opened.tree;
    }

    TempDir dir;
    std::string folder, out, archive;
};

TEST_F(BulkExportTest, RipsEveryFileByteForByteAndNothingElse)
{
    const DirLayout layout{"",
                           {{"readme", "", "hello"}, {"odd", "", "", 5}, {"empty", "DAT", ""}},
                           {DirLayout{"textures", {{"sky", "DTX", std::string(300000, 's')}},
                                      {DirLayout{"walls", {{"brick", "DTX", "bbb"}}, {}}}},
                            DirLayout{"nothing", {}, {}}}};
    const auto tree = archiveOf(layout);
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root()), archive, out);
    EXPECT_EQ(problemsOf(summary), "");
    EXPECT_EQ(summary.ripped, 4);
    EXPECT_EQ(summary.rippedBytes, 300008);
    EXPECT_EQ(summary.notFiles, 1);
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{out + "/empty.DAT", out + "/readme.", out + "/textures",
                                                         out + "/textures/sky.DTX", out + "/textures/walls",
                                                         out + "/textures/walls/brick.DTX"}));
    EXPECT_EQ(readFile(out + "/readme."), "hello");
    EXPECT_EQ(readFile(out + "/empty.DAT"), "");
    EXPECT_EQ(readFile(out + "/textures/sky.DTX"), std::string(300000, 's'));
}

TEST_F(BulkExportTest, DamagedEntryIsReportedAndTheRestRipped)
{
    const auto tree = archiveOf(DirLayout{"", {{"first", "DAT", "1111"}, {"broken", "DAT", "2222"}, {"last", "DAT", "3333"}}, {}});
    // Make the middle entry's data run past the end of the archive.
    DirectoryTree damaged(archive);
    for (EntryRecord entry : tree->root().entries()) {
        if (entry.name.view() == "broken")
            entry.size = 1 << 30;
        DirectoryTree::addEntry(damaged.root(), entry);
    }
    fs::create_directories(out);
    rezwriter::writeFile(out + "/broken.DAT", "a good file from an earlier rip");
    const BulkExport::Summary summary = ripAll(BulkPlan(damaged.root()), archive, out);
    EXPECT_EQ(problemsOf(summary), "broken.DAT: its data runs past the end of the archive\n");
    EXPECT_EQ(summary.ripped, 2);
    EXPECT_EQ(readFile(out + "/first.DAT"), "1111");
    EXPECT_EQ(readFile(out + "/last.DAT"), "3333");
    EXPECT_EQ(readFile(out + "/broken.DAT"), "a good file from an earlier rip");
    EXPECT_EQ(filesUnder(out).size(), 3u); // no temporary left behind
}

TEST_F(BulkExportTest, ReplacesEarlierRipsButNeverTheArchive)
{
    const auto tree = archiveOf(DirLayout{"", {{"quarn", "rez", "would overwrite the archive"}, {"sky", "DTX", "new"}}, {}});
    const std::string before = readFile(archive);
    rezwriter::writeFile(folder + "/sky.DTX", "old");
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root()), archive, folder);
    EXPECT_EQ(problemsOf(summary), "quarn.rez: it is the archive itself\n");
    EXPECT_EQ(readFile(archive), before);
    EXPECT_EQ(readFile(folder + "/sky.DTX"), "new");
    EXPECT_EQ(filesUnder(folder).size(), 2u);
}

TEST_F(BulkExportTest, CancelInTheMiddleOfAFileLeavesNoPartOfIt)
{
    const std::string big(3 * BulkExport::StepBytes / 2, 'b');
    const auto tree = archiveOf(DirLayout{"", {{"small", "DAT", "s"}, {"big", "DAT", big}, {"after", "DAT", "a"}}, {}});
    fs::create_directories(out);
    rezwriter::writeFile(out + "/big.DAT", "a good file from an earlier rip");
    BulkExport rip(BulkPlan(tree->root()), archive, out);
    rip.start();
    rip.step(); // small
    rip.step(); // the first part of big
    EXPECT_EQ(rip.progress().filesDone, 1);
    EXPECT_EQ(rip.progress().bytesDone, 1 + BulkExport::StepBytes);
    EXPECT_EQ(rip.currentPath(), "big.DAT");
    EXPECT_FALSE(rip.atEnd());
    rip.cancel();
    EXPECT_TRUE(rip.atEnd());
    const BulkExport::Summary summary = rip.summary();
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.cancelledFiles, 2);
    EXPECT_EQ(summary.ripped, 1);
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{out + "/big.DAT", out + "/small.DAT"}));
    EXPECT_EQ(readFile(out + "/big.DAT"), "a good file from an earlier rip");
}

TEST_F(BulkExportTest, ABaseFolderThatCannotBeWrittenStopsTheRunBeforeItStarts)
{
    const auto tree = archiveOf(DirLayout{"", {{"sky", "DTX", "x"}}, {}});
    rezwriter::writeFile(dir.file("plain"), "a file, not a folder");
    const struct {
        std::string base;
        const char *error;
    } cases[] = {
        {dir.file("plain"), "Invalid filename"},
        {dir.file("plain/below"), "Invalid filename"},
    };
    for (const auto &c : cases) {
        BulkExport rip(BulkPlan(tree->root()), archive, c.base);
        EXPECT_EQ(errorOf([&] { rip.start(); }), c.error) << c.base;
    }
}

TEST_F(BulkExportTest, PicturesGoBesideTheirTexturesButNeverOverTheArchive)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF8000;
    const std::string texture = rezwriter::makeDtx(2, 1, palette, "\x01\x01");
    // The archive is called sky.png: the picture of sky.DTX, ripped beside
    // it, would replace it.
    const DirLayout layout{"", {{"sky", "DTX", texture}, {"flat", "DTX", rezwriter::makeDtx(0, 0, palette, "")}},
                           {DirLayout{"ui", {{"logo", "DTX", texture}, {"broken", "DTX", texture}}, {}}}};
    archive = folder + "/sky.png";
    rezwriter::writeFile(archive, rezwriter::buildArchive(layout));
    auto tree = openAndDump(archive).tree;
    // Make ui/broken.DTX run past the end of the archive: its picture is not
    // tried, and only the entry is told.
    DirectoryTree damaged(archive);
    for (const EntryRecord &entry : tree->root().entries())
        DirectoryTree::addEntry(damaged.root(), entry);
    DirectoryNode &ui = damaged.addChild(damaged.root(), "ui");
    for (EntryRecord entry : tree->root().child(0)->entries()) {
        if (entry.name.view() == "broken")
            entry.size = 1 << 30;
        DirectoryTree::addEntry(ui, entry);
    }
    const std::string before = readFile(archive);

    // Pictures written by the run's own thread, and by threads of their own.
    for (const int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        fs::remove_all(folder + "/ui");
        fs::remove(folder + "/sky.DTX");
        fs::remove(folder + "/flat.DTX");
        const BulkExport::Summary summary =
            ripAll(BulkPlan(damaged.root(), BulkPlan::Pictures::Beside), archive, folder, threads);
        EXPECT_EQ(problemsOf(summary), "sky.png: it is the archive itself\n"
                                       "flat.png: The texture has no pixels (0 x 0)\n"
                                       "ui/broken.DTX: its data runs past the end of the archive\n");
        EXPECT_EQ(readFile(archive), before);
        EXPECT_EQ(runTool(dir, "convert " + shellQuoted(folder + "/ui/logo.png") + " -depth 8 rgb:-").out,
                  std::string("\xFF\x80\x00\xFF\x80\x00", 6));
        EXPECT_EQ(filesUnder(folder), (std::vector<std::string>{folder + "/flat.DTX", folder + "/sky.DTX",
                                                                folder + "/sky.png", folder + "/ui",
                                                                folder + "/ui/logo.DTX", folder + "/ui/logo.png"}));
        EXPECT_EQ(summary.ripped, 4);
    }
}

TEST_F(BulkExportTest, LinksStandingAtTargetsAreReplacedNeverWrittenThrough)
{
    const auto tree = archiveOf(DirLayout{"", {{"sky", "DTX", "new sky"}}, {DirLayout{"ui", {{"logo", "DAT", "new logo"}}, {}}}});
    const std::string victim = dir.write("victim", "precious");
    fs::create_directories(out + "/ui");
    fs::create_symlink(victim, out + "/sky.DTX");
    fs::create_symlink(victim, out + "/ui/logo.DAT");
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root()), archive, out);
    EXPECT_EQ(problemsOf(summary), "");
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(out + "/sky.DTX"));
    EXPECT_EQ(readFile(out + "/sky.DTX"), "new sky");
    EXPECT_EQ(readFile(out + "/ui/logo.DAT"), "new logo");
}

TEST_F(BulkExportTest, DeepAndBranchingFoldersAreEachMadeOnceAndFilledRight)
{
    // 150 levels (more than the run holds open), branching at levels 100
    // and 120, so the run climbs back into folders it let go of.
    DirLayout root{"", {}, {}};
    std::vector<std::pair<std::string, std::string>> expected; // path, bytes
    DirLayout *at = &root;
    std::string path;
    for (int level = 0; level < 150; ++level) {
        const std::string name = "level" + std::to_string(level);
        at->files.push_back({name, "DAT", name});
        expected.emplace_back(path + name + ".DAT", name);
        at->dirs.push_back(DirLayout{"d", {}, {}});
        if (level == 100 || level == 120) {
            at->dirs.push_back(DirLayout{"side", {{"leaf", "DAT", "leaf of " + name}}, {}});
            expected.emplace_back(path + "side/leaf.DAT", "leaf of " + name);
        }
        at = &at->dirs.front();
        path += "d/";
    }
    const auto tree = archiveOf(root);
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root()), archive, out);
    EXPECT_EQ(problemsOf(summary), "");
    EXPECT_EQ(summary.ripped, static_cast<int>(expected.size()));
    for (const auto &[file, bytes] : expected)
        EXPECT_EQ(readFile(out + "/" + file), bytes) << file;
}

TEST_F(BulkExportTest, AStopAskedForFromElsewhereEndsTheRunAtItsNextStep)
{
    const auto tree = archiveOf(DirLayout{"", {{"one", "DAT", "1"}, {"two", "DAT", "2"}}, {}});
    BulkExport rip(BulkPlan(tree->root()), archive, out);
    rip.start();
    rip.step();
    rip.requestStop();
    rip.step();
    EXPECT_TRUE(rip.atEnd());
    const BulkExport::Summary summary = rip.summary();
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.ripped, 1);
    EXPECT_EQ(filesUnder(out), std::vector<std::string>{out + "/one.DAT"});
}

TEST_F(BulkExportTest, CancelWhilePicturesAreWrittenLeavesOnlyWholeFiles)
{
    std::array<std::uint32_t, 256> palette{};
    palette[7] = 0x123456;
    DirLayout layout{"", {}, {}};
    for (int i = 0; i < 40; ++i)
        layout.files.push_back({"t" + std::to_string(i), "DTX", rezwriter::makeDtx(300, 300, palette, std::string(90000, '\x07'))});
    const auto tree = archiveOf(layout);
    BulkExport rip(BulkPlan(tree->root(), BulkPlan::Pictures::Beside), archive, out);
    rip.setPictureThreads(2);
    rip.start();
    while (rip.progress().filesRipped < 10)
        rip.step();
    rip.cancel();
    EXPECT_TRUE(rip.atEnd());
    EXPECT_TRUE(rip.summary().cancelled);
    for (const std::string &file : filesUnder(out)) {
        EXPECT_EQ(fs::path(file).filename().string().find(".quarnrip"), std::string::npos) << file;
        if (file.ends_with(".png")) {
            const ToolRun read = runTool(dir, "convert " + shellQuoted(file) + " -depth 8 rgb:- | wc -c");
            EXPECT_EQ(read.out, "270000\n") << file;
        }
    }
}

TEST_F(BulkExportTest, PicturesReadTheArchiveTheRunOpenedWhateverHasItsNameMeanwhile)
{
    // The archive is named through a link that the rip replaces with the
    // texture it rips: the picture must still come from the archive.
    std::array<std::uint32_t, 256> palette{};
    palette[3] = 0x10E0F0;
    const std::string texture = rezwriter::makeDtx(3, 2, palette, std::string(6, '\x03'));
    archiveOf(DirLayout{"", {{"tex", "DTX", texture}}, {}});
    fs::create_directories(out);
    const std::string link = out + "/tex.DTX";
    fs::create_symlink(archive, link);
    const auto tree = openAndDump(link).tree;
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root(), BulkPlan::Pictures::Beside), link, out);
    EXPECT_EQ(problemsOf(summary), "");
    EXPECT_EQ(readFile(out + "/tex.DTX"), texture);
    std::string sixPixels;
    for (int i = 0; i < 6; ++i)
        sixPixels += "\x10\xE0\xF0";
    EXPECT_EQ(runTool(dir, "convert " + shellQuoted(out + "/tex.png") + " -depth 8 rgb:-").out, sixPixels);
}
