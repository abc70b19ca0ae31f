/*
 * Rips small archives into a temporary folder and compares the files on disk, the problems told
 * and the counts with what the archive holds. A BulkPlan is made from a directory tree, sometimes
 * a copy with damaged entries, and a BulkExport carries it out: settings first, then start, then
 * step until atEnd, then summary. takeRipped hands over the paths finished since it was last
 * asked. Because the work goes in steps, tests can cancel, ask for a stop or rewrite the archive
 * between two of them, and then check that only whole files bear their names.
 */
#include "archive/directorytree.h"
#include "export/bulkexport.h"
#include "export/bulkplan.h"
#include "platform/ioerror.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// Runs a whole rip; returns what it did.
BulkExport::Summary ripAll(BulkPlan plan, const std::string &archive, const std::string &base, int pictureThreads = -1)
{
    BulkExport rip(std::move(plan), archiveOver(archive), base);
    rip.setPictureThreads(pictureThreads);
    rip.start();
    while (!rip.atEnd())
        rip.step();
    return rip.summary();
}

// One line a problem in the summary's own order, so comparing this text also checks the order.
std::string problemsOf(const BulkExport::Summary &summary)
{
    std::string text;
    for (const BulkProblem &problem : summary.problems)
        text += problem.path + ": " + problem.reason + "\n";
    return text;
}

} // namespace

// The archive lies in folder and most rips go to out. SetUp makes only folder: out is left for the
// rip to create, and a test that wants earlier files in it creates it first.
class BulkExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path() + "/games";
        fs::create_directories(folder);
        out = dir.path() + "/out";
    }

    // Writes the archive and returns its tree.
    std::shared_ptr<const DirectoryTree> archiveOf(const DirLayout &layout)
    {
        // The path is the same on each call, so a test may call this again in a loop to get an
        // unspoilt archive.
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
    // 5 bytes of readme, none of empty, 300,000 of sky and 3 of brick.
    EXPECT_EQ(summary.rippedBytes, 300008);
    EXPECT_EQ(summary.notFiles, 1);
    EXPECT_FALSE(summary.cancelled);
    // A name without a tag keeps its dot, as in "readme.". The empty folder "nothing" isn't
    // created, and "odd" is counted under notFiles only.
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{out + "/empty.DAT", out + "/readme.", out + "/textures",
                                                         out + "/textures/sky.DTX", out + "/textures/walls",
                                                         out + "/textures/walls/brick.DTX"}));
    EXPECT_EQ(readFile(out + "/readme."), "hello");
    EXPECT_EQ(readFile(out + "/empty.DAT"), "");
    EXPECT_EQ(readFile(out + "/textures/sky.DTX"), std::string(300000, 's'));
}

TEST_F(BulkExportTest, DamagedEntryIsReportedAndTheRestRipped)
{
    const auto tree = archiveOf(DirLayout{
        "", {{"first", "DAT", "1111"}, {"broken", "DAT", "2222"}, {"before", "DAT", "4444"}, {"last", "DAT", "3333"}}, {}});
    // Make one entry's data run past the end of the archive, another's start
    // before its beginning.
    DirectoryTree damaged(archive);
    // The entries are copied before they are changed, so the tree that was read stays intact. Only
    // the records lie; the archive on disk is whole.
    for (EntryRecord entry : tree->root().entries()) {
        if (entry.name.view() == "broken")
            entry.size = 1 << 30;
        if (entry.name.view() == "before")
            entry.position = -2;
        DirectoryTree::addEntry(damaged.root(), entry);
    }
    fs::create_directories(out);
    // A damaged entry must be refused before its target is touched, or this good file would be
    // lost.
    rezwriter::writeFile(out + "/broken.DAT", "a good file from an earlier rip");
    const BulkExport::Summary summary = ripAll(BulkPlan(damaged.root()), archive, out);
    EXPECT_EQ(problemsOf(summary), "broken.DAT: its data runs past the end of the archive\n"
                                   "before.DAT: its data starts before the beginning of the archive\n");
    EXPECT_EQ(summary.ripped, 2);
    EXPECT_EQ(readFile(out + "/first.DAT"), "1111");
    EXPECT_EQ(readFile(out + "/last.DAT"), "3333");
    EXPECT_EQ(readFile(out + "/broken.DAT"), "a good file from an earlier rip");
    // The three are broken.DAT from earlier, first.DAT and last.DAT.
    EXPECT_EQ(filesUnder(out).size(), 3u); // no temporary left behind
}

TEST_F(BulkExportTest, ReplacesEarlierRipsButNeverTheArchive)
{
    const auto tree = archiveOf(DirLayout{"", {{"quarn", "rez", "would overwrite the archive"}, {"sky", "DTX", "new"}}, {}});
    const std::string before = readFile(archive);
    rezwriter::writeFile(folder + "/sky.DTX", "old");
    // The rip goes into the archive's own folder, where the entry quarn.rez has the archive's path
    // as its target.
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root()), archive, folder);
    EXPECT_EQ(problemsOf(summary), "quarn.rez: it is the archive itself\n");
    EXPECT_EQ(readFile(archive), before);
    EXPECT_EQ(readFile(folder + "/sky.DTX"), "new");
    EXPECT_EQ(filesUnder(folder).size(), 2u);
}

TEST_F(BulkExportTest, CancelInTheMiddleOfAFileLeavesNoPartOfIt)
{
    // One and a half steps long, so a single step can't finish it and the cancel finds it half
    // written.
    const std::string big(3 * BulkExport::StepBytes / 2, 'b');
    const auto tree = archiveOf(DirLayout{"", {{"small", "DAT", "s"}, {"big", "DAT", big}, {"after", "DAT", "a"}}, {}});
    fs::create_directories(out);
    rezwriter::writeFile(out + "/big.DAT", "a good file from an earlier rip");
    BulkExport rip(BulkPlan(tree->root()), archiveOver(archive), out);
    rip.start();
    rip.step(); // small
    rip.step(); // the first part of big
    EXPECT_EQ(rip.progress().filesDone, 1);
    // The 1 is the single byte of small.DAT; the bytes of the unfinished file count as well.
    EXPECT_EQ(rip.progress().bytesDone, 1 + BulkExport::StepBytes);
    EXPECT_EQ(rip.currentPath(), "big.DAT");
    EXPECT_FALSE(rip.atEnd());
    rip.cancel();
    EXPECT_TRUE(rip.atEnd());
    const BulkExport::Summary summary = rip.summary();
    EXPECT_TRUE(summary.cancelled);
    // The half-written big.DAT and after.DAT, which wasn't begun.
    EXPECT_EQ(summary.cancelledFiles, 2);
    EXPECT_EQ(summary.ripped, 1);
    // big.DAT in this list is the earlier file: the new bytes were not yet under that name, and
    // cancelling has removed them.
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{out + "/big.DAT", out + "/small.DAT"}));
    EXPECT_EQ(readFile(out + "/big.DAT"), "a good file from an earlier rip");
}

namespace {

// Waits until a file changed now gets a change time later than `path`'s,
// which the file system keeps in ticks of a few milliseconds: only then
// does a rewrite show in the change time.
void waitForTheClockToPass(const std::string &path, const TempDir &dir)
{
    struct stat archive {};
    ASSERT_EQ(::stat(path.c_str(), &archive), 0);
    const auto later = [&archive](const struct stat &probe) {
        return probe.st_ctim.tv_sec > archive.st_ctim.tv_sec
               || (probe.st_ctim.tv_sec == archive.st_ctim.tv_sec && probe.st_ctim.tv_nsec > archive.st_ctim.tv_nsec);
    };
    struct stat probe {};
    // Each pass rewrites a file in the test's own folder, so its time comes from the same file
    // system as the archive's. The name "clock" lies outside both out and folder and doesn't show
    // up in their listings.
    do {
        ASSERT_EQ(::stat(dir.write("clock", "tick").c_str(), &probe), 0);
    } while (!later(probe));
}

// Rewrites `bytes` at `position` of the file in place, and puts its
// modification time back, as a careless tool might.
void rewriteInPlace(const std::string &path, std::int64_t position, std::string_view bytes)
{
    // After this the file has its old size, modification time and inode; what is left to give the
    // rewrite away is the change time, which no call can set back.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Opened without O_TRUNC, so the bytes around the written ones stay.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), position), static_cast<ssize_t>(bytes.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

} // namespace

TEST_F(BulkExportTest, AFileWhoseCopyOverlappedARewriteIsNeverNamed)
{
    const std::string big(3 * BulkExport::StepBytes / 2, 'b');
    // With picture threads and without, the outcome for plain files has to be the same.
    for (const int pictureThreads : {0, 2}) {
        SCOPED_TRACE(pictureThreads);
        fs::remove_all(out);
        const auto tree = archiveOf(DirLayout{"", {{"small", "DAT", "s"}, {"big", "DAT", big}, {"after", "DAT", "a"}}, {}});
        const EntryRecord &bigEntry = tree->root().entries()[1];
        // The archive was written a moment ago. Without the wait the rewrite could fall into the
        // same tick and leave no trace.
        waitForTheClockToPass(archive, dir);
        BulkExport rip(BulkPlan(tree->root()), archiveOver(archive), out);
        rip.setPictureThreads(pictureThreads);
        rip.start();
        rip.step(); // small
        rip.step(); // the first part of big
        ASSERT_EQ(rip.currentPath(), "big.DAT");
        // Four bytes near big's end, in the part not copied yet.
        rewriteInPlace(archive, bigEntry.position + bigEntry.size - 8, "NEW!");
        // This step copies the rest of big.DAT and would then give it its name. The change has to
        // be noticed before that, as the copy may mix old and new bytes.
        EXPECT_EQ(errorOf([&] { rip.step(); }), ArchiveChangedText);
        EXPECT_TRUE(rip.atEnd());
        const BulkExport::Summary summary = rip.summary();
        EXPECT_EQ(summary.ripped, 1);
        // The change is told twice: as the reason the run stopped and as the problem of the file
        // in hand. after.DAT isn't tried any more.
        EXPECT_EQ(summary.stoppedBy, ArchiveChangedText);
        EXPECT_EQ(problemsOf(summary), "big.DAT: " + ArchiveChangedText + "\n");
        EXPECT_EQ(rip.takeRipped(), std::vector<std::string>{"small.DAT"});
        EXPECT_EQ(filesUnder(out), std::vector<std::string>{out + "/small.DAT"});
    }
}

TEST_F(BulkExportTest, APictureWrittenWhileTheArchiveChangedIsNeverNamed)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0x102030;
    const std::string texture = rezwriter::makeDtx(64, 64, palette, std::string(64 * 64, '\x01'));
    for (const int pictureThreads : {0, 2}) {
        SCOPED_TRACE(pictureThreads);
        fs::remove_all(out);
        const auto tree = archiveOf(DirLayout{"", {{"wall", "DTX", texture}}, {}});
        waitForTheClockToPass(archive, dir);
        // Pictures::Only leaves out the texture itself, so wall.png is the only file the run could
        // make.
        BulkPlan plan(tree->root(), BulkPlan::Pictures::Only);
        BulkExport rip(std::move(plan), archiveOver(archive), out);
        rip.setPictureThreads(pictureThreads);
        rip.start();
        // Changed before the picture is named, whether or not it was read.
        rewriteInPlace(archive, tree->root().entries()[0].position, std::string(1, texture[0]));
        // The byte written was the one already there, so the contents are equal and only the
        // change time moved; that must be enough to stop. With threads the error may come at a
        // later step, so the whole loop runs inside errorOf.
        const std::string error = errorOf([&] {
            while (!rip.atEnd())
                rip.step();
        });
        EXPECT_EQ(error, ArchiveChangedText);
        EXPECT_EQ(rip.summary().ripped, 0);
        EXPECT_FALSE(fs::exists(out + "/wall.png"));
    }
}

TEST_F(BulkExportTest, ABaseFolderThatCannotBeWrittenStopsTheRunBeforeItStarts)
{
    const auto tree = archiveOf(DirLayout{"", {{"sky", "DTX", "x"}}, {}});
    rezwriter::writeFile(dir.file("plain"), "a file, not a folder");
    // A folder can't be made where a plain file stands, nor below one. start itself has to throw,
    // before a step is taken.
    const struct {
        std::string base;
        const char *error;
    } cases[] = {
        {dir.file("plain"), "Invalid filename"},
        {dir.file("plain/below"), "Invalid filename"},
    };
    for (const auto &c : cases) {
        BulkExport rip(BulkPlan(tree->root()), archiveOver(archive), c.base);
        EXPECT_EQ(errorOf([&] { rip.start(); }), c.error) << c.base;
    }
}

TEST_F(BulkExportTest, PicturesGoBesideTheirTexturesButNeverOverTheArchive)
{
    std::array<std::uint32_t, 256> palette{};
    // Both pixels use index 1, so the picture must decode to FF 80 00 twice.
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
    // Root's entries were copied unchanged; ui is rebuilt by hand, so that just one of its records
    // can be given a size of 1 GiB.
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
        // The first round's files are removed so that the second round has to write them itself.
        // sky.png stays, being the archive.
        fs::remove_all(folder + "/ui");
        fs::remove(folder + "/sky.DTX");
        fs::remove(folder + "/flat.DTX");
        const BulkExport::Summary summary =
            ripAll(BulkPlan(damaged.root(), BulkPlan::Pictures::Beside), archive, folder, threads);
        // The problems come in the plan's order, also when threads write the pictures. There is no
        // line for ui/broken.png.
        EXPECT_EQ(problemsOf(summary), "sky.png: it is the archive itself\n"
                                       "flat.png: The texture has no pixels (0 x 0)\n"
                                       "ui/broken.DTX: its data runs past the end of the archive\n");
        EXPECT_EQ(readFile(archive), before);
        // The picture is decoded to raw RGB before comparing, so the test doesn't depend on how
        // the PNG was compressed.
        EXPECT_EQ(runTool(dir, "convert " + shellQuoted(folder + "/ui/logo.png") + " -depth 8 rgb:-").out,
                  std::string("\xFF\x80\x00\xFF\x80\x00", 6));
        EXPECT_EQ(filesUnder(folder), (std::vector<std::string>{folder + "/flat.DTX", folder + "/sky.DTX",
                                                                folder + "/sky.png", folder + "/ui",
                                                                folder + "/ui/logo.DTX", folder + "/ui/logo.png"}));
        // Pictures count as ripped files: sky.DTX, flat.DTX, ui/logo.DTX and ui/logo.png.
        EXPECT_EQ(summary.ripped, 4);
    }
}

TEST_F(BulkExportTest, LinksStandingAtTargetsAreReplacedNeverWrittenThrough)
{
    const auto tree = archiveOf(DirLayout{"", {{"sky", "DTX", "new sky"}}, {DirLayout{"ui", {{"logo", "DAT", "new logo"}}, {}}}});
    // Both links lead to this file. Opening a target for writing would follow its link and
    // overwrite the contents here.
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
        // "side" is added behind "d", so it comes after the whole deep branch below its sibling.
        if (level == 100 || level == 120) {
            at->dirs.push_back(DirLayout{"side", {{"leaf", "DAT", "leaf of " + name}}, {}});
            expected.emplace_back(path + "side/leaf.DAT", "leaf of " + name);
        }
        // The pointer is taken only now because adding "side" may move the elements of dirs, which
        // would leave an earlier pointer dangling.
        at = &at->dirs.front();
        path += "d/";
    }
    const auto tree = archiveOf(root);
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root()), archive, out);
    EXPECT_EQ(problemsOf(summary), "");
    // 150 levels with a file each and two leaves make 152.
    EXPECT_EQ(summary.ripped, static_cast<int>(expected.size()));
    for (const auto &[file, bytes] : expected)
        EXPECT_EQ(readFile(out + "/" + file), bytes) << file;
}

TEST_F(BulkExportTest, AStopAskedForFromElsewhereEndsTheRunAtItsNextStep)
{
    const auto tree = archiveOf(DirLayout{"", {{"one", "DAT", "1"}, {"two", "DAT", "2"}}, {}});
    BulkExport rip(BulkPlan(tree->root()), archiveOver(archive), out);
    rip.start();
    rip.step();
    // requestStop only leaves a mark, and the next step acts on it; cancel, by contrast, ends the
    // run at once.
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
    // Each texture has 300 x 300 pixels of one byte, 90,000 in all, so pictures take long enough
    // to be under way when the cancel comes.
    for (int i = 0; i < 40; ++i)
        layout.files.push_back({"t" + std::to_string(i), "DTX", rezwriter::makeDtx(300, 300, palette, std::string(90000, '\x07'))});
    const auto tree = archiveOf(layout);
    BulkExport rip(BulkPlan(tree->root(), BulkPlan::Pictures::Beside), archiveOver(archive), out);
    rip.setPictureThreads(2);
    rip.start();
    // Ten finished files are few of the 80 planned, so much is still open at the cancel.
    while (rip.progress().filesRipped < 10)
        rip.step();
    rip.cancel();
    EXPECT_TRUE(rip.atEnd());
    EXPECT_TRUE(rip.summary().cancelled);
    for (const std::string &file : filesUnder(out)) {
        // Unfinished files have ".quarnrip" in their names, and none may be left.
        EXPECT_EQ(fs::path(file).filename().string().find(".quarnrip"), std::string::npos) << file;
        if (file.ends_with(".png")) {
            const ToolRun read = runTool(dir, "convert " + shellQuoted(file) + " -depth 8 rgb:- | wc -c");
            // 300 x 300 pixels of three bytes are 270,000; a picture cut short would not decode to
            // that.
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
    // The returned tree is dropped on purpose, since the run below needs one read through the
    // link.
    archiveOf(DirLayout{"", {{"tex", "DTX", texture}}, {}});
    fs::create_directories(out);
    const std::string link = out + "/tex.DTX";
    fs::create_symlink(archive, link);
    const auto tree = openAndDump(link).tree;
    // Ripping tex.DTX puts the texture where the link was. From then on the archive's path leads
    // to the texture, so opening it again for the picture would read the wrong file.
    const BulkExport::Summary summary = ripAll(BulkPlan(tree->root(), BulkPlan::Pictures::Beside), link, out);
    EXPECT_EQ(problemsOf(summary), "");
    EXPECT_EQ(readFile(out + "/tex.DTX"), texture);
    std::string sixPixels;
    for (int i = 0; i < 6; ++i)
        sixPixels += "\x10\xE0\xF0";
    EXPECT_EQ(runTool(dir, "convert " + shellQuoted(out + "/tex.png") + " -depth 8 rgb:-").out, sixPixels);
}

namespace {

// Folders of small files, the n-th holding (7n mod 90) + 1 (some more than
// one thread's run takes), every fifth inside the one before, and one file
// of 9 MiB (ripped piece by piece between the runs); each file's bytes
// start with its name.
DirLayout manyFolders(int folders, int fileBytes)
{
    DirLayout root{"", {}, {}};
    std::vector<DirLayout *> made;
    for (int n = 0; n < folders; ++n) {
        DirLayout folder{"f" + std::to_string(n), {}, {}};
        // Folder 0 gets 1 file, folder 12 gets 85 and folder 13 gets 2, as 91 mod 90 is 1. Each
        // file is its name plus none, one or two times fileBytes of filler.
        for (int i = 0; i < (7 * n) % 90 + 1; ++i) {
            const std::string name = "file" + std::to_string(i);
            folder.files.push_back({name, "DAT", name + std::string(static_cast<std::size_t>(fileBytes * (i % 3)), 'x')});
        }
        // Only the newest pointer in made may be used. It was stored one round earlier, say for n
        // = 3 when n is 4, and root.dirs hasn't grown since; growing can move the folders that
        // older pointers were taken from.
        DirLayout &parent = n % 5 == 4 ? *made.back() : root;
        parent.dirs.push_back(std::move(folder));
        made.push_back(&parent.dirs.back());
    }
    root.dirs[1].files.push_back({"big", "DAT", std::string(9 << 20, 'b')});
    return root;
}

// Rips until the end, taking what the run tells after each step.
std::vector<std::string> ripTelling(BulkExport &rip)
{
    std::vector<std::string> told;
    rip.start();
    while (!rip.atEnd()) {
        rip.step();
        // Taken after each step, the last one included, so the joined list has the order in which
        // the run told its files.
        for (std::string &path : rip.takeRipped())
            told.push_back(std::move(path));
    }
    return told;
}

} // namespace

TEST_F(BulkExportTest, FilesRippedOnThreadsAreToldInThePlansOrder)
{
    const auto tree = archiveOf(manyFolders(40, 700));
    // Every 37th file's data lies past the archive's end: each thread meets some.
    const auto damaged = tree->sharingCopy();
    // The list grows while it is walked, so it is read by index; iterators would not survive the
    // push_back. Each folder adds its children until all have been visited.
    std::vector<DirectoryNode *> nodes{&damaged->root()};
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (int c = 0; c < nodes[i]->childCount(); ++c)
            nodes.push_back(nodes[i]->child(c));
    int counted = 0;
    for (DirectoryNode *node : nodes)
        for (EntryRecord &entry : DirectoryTree::changeEntries(*node))
            if (++counted % 37 == 0)
                entry.position = static_cast<std::int32_t>(fs::file_size(archive)) + 10;
    // Made after the damage, so it carries the changed positions. The runs below each get this
    // same plan, and the expectations are worked out from its items.
    const BulkPlan plan(damaged->root());
    const auto archiveSize = static_cast<std::int32_t>(fs::file_size(archive));

    const struct {
        int threads;
        BulkExport::Existing existing;
    } cases[] = {
        {0, BulkExport::Existing::Replace}, {1, BulkExport::Existing::Replace}, {3, BulkExport::Existing::Replace},
        {8, BulkExport::Existing::Replace}, {0, BulkExport::Existing::Keep},    {8, BulkExport::Existing::Keep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, existing " << static_cast<int>(c.existing));
        fs::remove_all(out);
        // Files of an earlier rip at a few targets.
        std::vector<std::string> earlier;
        // Every 101st target exists beforehand, in folders made for it. Under Replace these files
        // must be overwritten, under Keep reported and left alone.
        for (std::size_t i = 0; i < plan.items().size(); i += 101) {
            earlier.push_back(plan.internalPath(plan.items()[i]));
            fs::create_directories(fs::path(out + "/" + earlier.back()).parent_path());
            rezwriter::writeFile(out + "/" + earlier.back(), "from an earlier rip");
        }
        std::vector<std::string> expectedTold;
        std::string expectedProblems;
        for (std::size_t i = 0; i < plan.items().size(); ++i) {
            const BulkPlan::Item &item = plan.items()[i];
            const std::string path = plan.internalPath(item);
            // Damage is looked at first, so an item that is damaged and also has an earlier file
            // is expected to tell the damage.
            if (item.entry.position > archiveSize)
                expectedProblems += path + ": its data runs past the end of the archive\n";
            else if (c.existing == BulkExport::Existing::Keep && i % 101 == 0)
                expectedProblems += path + ": File exists\n";
            else
                expectedTold.push_back(path);
        }
        // Makes sure that enough files are left for several threads to share.
        ASSERT_GT(expectedTold.size(), 1000u);

        BulkExport rip(plan, archiveOver(archive), out);
        rip.setFileThreads(c.threads);
        rip.setExisting(c.existing);
        // Threads finish in an order that changes from run to run, yet the told list must equal
        // the plan's order exactly, with the failed items left out.
        EXPECT_EQ(ripTelling(rip), expectedTold);
        const BulkExport::Summary summary = rip.summary();
        EXPECT_EQ(problemsOf(summary), expectedProblems);
        EXPECT_EQ(summary.ripped, static_cast<int>(expectedTold.size()));
        // Files that failed count as done too, so the progress reaches the full number.
        EXPECT_EQ(rip.progress().filesDone, plan.fileCount());
        for (const std::string &path : expectedTold) {
            const std::string name = fs::path(path).stem().string();
            const std::string bytes = readFile(out + "/" + path);
            // big.DAT is nothing but 'b' and so doesn't start with its name; it is compared whole
            // instead.
            ASSERT_TRUE(bytes.starts_with(name) || bytes == std::string(9 << 20, 'b')) << path;
        }
        if (c.existing == BulkExport::Existing::Keep) {
            for (const std::string &path : earlier)
                EXPECT_EQ(readFile(out + "/" + path), "from an earlier rip") << path;
        }
    }
}

TEST_F(BulkExportTest, AStopOnEveryThreadLeavesOnlyWholeFilesEachOneTold)
{
    // 60 folders of 40 files of 4 KiB, each file's bytes its path and name.
    DirLayout layout{"", {}, {}};
    for (int n = 0; n < 60; ++n) {
        DirLayout folder{"f" + std::to_string(n), {}, {}};
        for (int i = 0; i < 40; ++i) {
            const std::string name = "f" + std::to_string(n) + "/file" + std::to_string(i);
            folder.files.push_back({"file" + std::to_string(i), "DAT", name + std::string(4096, '.')});
        }
        layout.dirs.push_back(std::move(folder));
    }
    const auto tree = archiveOf(layout);
    const EntryList &lastFolder = tree->root().child(59)->entries();
    // A copy of the record of the archive's last file, whose position is needed for the rewrite
    // further down.
    const EntryRecord last = lastFolder[lastFolder.count() - 1];

    enum class Stop { Cancel, RequestStop, ArchiveRewritten };
    for (const Stop stop : {Stop::Cancel, Stop::RequestStop, Stop::ArchiveRewritten}) {
        SCOPED_TRACE(static_cast<int>(stop));
        fs::remove_all(out);
        // Each round starts from a freshly written archive. The tree read before the loop is still
        // used, which relies on the same layout giving the same positions.
        archiveOf(layout);
        waitForTheClockToPass(archive, dir);
        BulkExport rip(BulkPlan(tree->root()), archiveOver(archive), out);
        rip.setFileThreads(4);
        rip.start();
        std::vector<std::string> told;
        auto step = [&] {
            rip.step();
            for (std::string &path : rip.takeRipped())
                told.push_back(std::move(path));
        };
        // 200 of 2,400 files are done by now, so the threads are busy and most of the work still
        // lies ahead.
        while (rip.progress().filesDone < 200)
            step();
        std::string error;
        switch (stop) {
        case Stop::Cancel: rip.cancel(); break;
        case Stop::RequestStop:
            rip.requestStop();
            // The request takes effect in a step, so one more is needed before atEnd holds.
            step();
            break;
        case Stop::ArchiveRewritten:
            // The last file's bytes: no run has it yet.
            rewriteInPlace(archive, last.position, "NEW!");
            // Which step notices the rewrite depends on the threads, so they are all run inside
            // errorOf.
            error = errorOf([&] {
                while (!rip.atEnd())
                    step();
            });
            break;
        }
        EXPECT_TRUE(rip.atEnd());
        const BulkExport::Summary summary = rip.summary();
        if (stop == Stop::ArchiveRewritten) {
            EXPECT_EQ(error, ArchiveChangedText);
            EXPECT_EQ(summary.stoppedBy, ArchiveChangedText);
        } else {
            EXPECT_TRUE(summary.cancelled);
            // No entry is damaged, so each of the 2,400 files was either ripped or cancelled.
            EXPECT_EQ(summary.ripped + summary.cancelledFiles, 2400);
        }
        // A step that throws skips the taking behind it, and cancel takes nothing, so files
        // finished there are fetched now.
        for (std::string &path : rip.takeRipped())
            told.push_back(std::move(path));
        EXPECT_EQ(summary.ripped, static_cast<int>(told.size()));
        // If all files had been ripped, the stop would have come too late to test anything.
        EXPECT_LT(told.size(), 2400u);
        // What is on disk is what was told, each file whole.
        std::vector<std::string> onDisk;
        for (const std::string &file : filesUnder(out))
            if (fs::is_regular_file(file)) {
                const std::string path = file.substr(out.size() + 1);
                onDisk.push_back(path);
                // The path without its four characters ".DAT" is what the file starts with:
                // f3/file7.DAT holds "f3/file7" and 4,096 dots. A short or mixed-up file fails.
                EXPECT_EQ(readFile(file), path.substr(0, path.size() - 4) + std::string(4096, '.'));
            }
        // told follows the plan, where file2 comes before file10, so it is sorted to match the
        // listing. Equality works both ways: no file on disk that wasn't told, none told that
        // isn't there.
        std::sort(told.begin(), told.end());
        EXPECT_EQ(onDisk, told);
    }
}
