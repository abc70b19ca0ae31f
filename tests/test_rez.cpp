// The rez command as a shell user meets it: output, messages, exit statuses.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using namespace std::string_literals;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// Each test gets its own folder with a fresh quarn.rez and starts the built command in it as a
// separate process. Exit status, both output streams and the files left on disk can therefore be
// checked the way a caller sees them.
class RezTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layout holds one entry for each way a name is printed. "readme" has no type and
        // comes out as "readme.", "odd" has the extra number 5 and is not treated as a file, and
        // the byte E9 in "caf\xE9" must appear as the two UTF-8 bytes C3 A9.
        const DirLayout layout{"",
                               {{"readme", "", "hello"}, {"odd", "", "", 5}},
                               {DirLayout{"textures",
                                          {{"sky", "DTX", "sky bytes"}},
                                          {DirLayout{"walls", {{"brick01", "DTX", "brick"}, {"caf\xE9", "PCX", "c"}}, {}}}},
                                DirLayout{"sounds", {{"door", "WAV", "door bytes"}}, {}}}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(layout));
    }

    // Only the path of the command is quoted. The arguments go to the shell as they stand, so a
    // pattern with a * needs its own single quotes in the test, and file names are relative to the
    // test's folder.
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
    std::string archive;
};

} // namespace

TEST_F(RezTest, ListPrintsThePathsExtractWrites)
{
    ToolRun run = rez("list quarn.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    // A directory's files come before its sub-directories, and each sub-directory is finished
    // before the next begins. So walls appears between textures/sky.DTX and sounds. The entry
    // "odd" is absent because it is not a file, and that alone does not change the status.
    EXPECT_EQ(run.out, "readme.\n"
                       "textures/sky.DTX\n"
                       "textures/walls/brick01.DTX\n"
                       "textures/walls/caf\xC3\xA9.PCX\n"
                       "sounds/door.WAV\n");
    EXPECT_EQ(run.err, "");

    // One pattern names a directory and the other is a wildcard whose * also crosses the slash in
    // sounds/door.WAV. Neither chooses readme or sky.
    run = rez("list -l quarn.rez 'textures/walls' '*.WAV'");
    EXPECT_EQ(run.status, 0) << run.err;
    // The numbers are size and position. The data lies back to back: 5 bytes at 153 put the next
    // entry at 158, and its 1 byte puts the one after at 159. A change to the fixture's names or
    // contents can shift these positions.
    EXPECT_EQ(run.out, "          5         153 DTX  textures/walls/brick01.DTX\n"
                       "          1         158 PCX  textures/walls/caf\xC3\xA9.PCX\n"
                       "         10         159 WAV  sounds/door.WAV\n");

    // -l also shows what is not a file.
    run = rez("list --long quarn.rez");
    EXPECT_NE(run.out.find("EntType05 at "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("(not a file)"), std::string::npos) << run.out;
}

TEST_F(RezTest, ExtractRipsIntoTheChosenFolder)
{
    ToolRun run = rez("extract -q -C out quarn.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(readFile(dir.file("out/textures/walls/brick01.DTX")), "brick");
    EXPECT_EQ(readFile(dir.file("out/sounds/door.WAV")), "door bytes");
    EXPECT_EQ(readFile(dir.file("out/readme.")), "hello");

    // The current folder by default, only what the patterns choose; -v names each file.
    fs::create_directories(dir.file("here"));
    // The shell changes folder first, so this checks that output goes to the working folder and
    // not to the folder of the archive, which is reached through "..".
    run = runTool(dir, "cd here && " + shellQuoted(REZ_PATH) + " extract -v ../quarn.rez '*.DTX'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "textures/sky.DTX\ntextures/walls/brick01.DTX\n");
    EXPECT_EQ(filesUnder(dir.file("here")).size(), 4u); // two folders, two files

    // Without -q, a line of summary on standard error (no progress: not a terminal).
    run = rez("extract -C again quarn.rez sounds");
    EXPECT_EQ(run.status, 0);
    // The single file in sounds has 10 bytes, which rounds to 0.0 MB. The text must match whole,
    // so progress output on a pipe would fail here too.
    EXPECT_EQ(run.err, "rez: ripped 1 files (0.0 MB) into again\n");
}

TEST_F(RezTest, ExitStatusAndMessagesForEveryKindOfTrouble)
{
    dir.write("text.rez", "no archive at all");
    fs::create_directories(dir.file("folder.rez"));
    dir.write("plain", "a file where a folder should be");
    // Cutting the last 10 bytes leaves a file that is still recognised as an archive but ends too
    // early. Listing then goes on with what was read, yet must return 1.
    std::string damaged = rezwriter::buildArchive(DirLayout{"", {{"a", "DTX", "x"}}, {DirLayout{"lost", {}, {}}}});
    damaged.resize(damaged.size() - 10);
    dir.write("damaged.rez", damaged);
    // Status 2 is kept for a file that can be read but is no archive. A missing file or a folder
    // gives 1, and a wrong command line gives 64. Only the start of standard error is compared,
    // since usage errors print the help text after the message.
    const struct {
        const char *arguments;
        int status;
        const char *err; // the start of what standard error says
    } cases[] = {
        {"list text.rez", 2, "That is not a Quarn Rez file!\n"},
        {"extract -C out text.rez", 2, "That is not a Quarn Rez file!\n"},
        {"list missing.rez", 1, "rez: missing.rez: File not found\n"},
        {"list folder.rez", 1, "rez: folder.rez: I/O error 21\n"},
        {"list damaged.rez", 1, "rez: damaged.rez: Read beyond end of file; going on with what was read before\n"},
        {"extract -C plain/below quarn.rez", 1, "rez: plain/below: Invalid filename\n"},
        {"list quarn.rez nothing-like-this", 1, "rez: nothing-like-this: not found in the archive\n"},
        {"", 64, "rez: no command given\n"},
        {"dance quarn.rez", 64, "rez: unknown command: dance\n"},
        {"list", 64, "rez: no archive given\n"},
        {"extract --frobnicate quarn.rez", 64, "rez: unknown option: --frobnicate\n"},
        {"extract quarn.rez -C", 64, "rez: option needs a value: -C\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.arguments << "\n" << run.err;
    }
    // The text.rez case named this folder with -C. It must not exist, because the archive is
    // checked before the rip creates anything.
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST_F(RezTest, SkippedEntriesAreToldAndTheRestRipped)
{
    // Three kinds of entry must be passed over: a second entry with the same target, a name
    // holding a colon, and a directory called ".." that would lead out of the chosen folder.
    // "fine" shows that the rip continues after them.
    const DirLayout layout{"",
                           {{"twin", "DAT", "first"}, {"twin", "DAT", "second"}, {"a:b", "DAT", "x"}},
                           {DirLayout{"..", {{"escape", "DAT", "x"}}, {}}, DirLayout{"fine", {{"ok", "DAT", "ok"}}, {}}}};
    dir.write("mixed.rez", rezwriter::buildArchive(layout));
    const ToolRun run = rez("extract -q -C out mixed.rez");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("rez: ..: its name is not a usable folder name\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rez: twin.DAT: an earlier entry of this rip has the same target\n"), std::string::npos);
    EXPECT_NE(run.err.find("rez: a:b.DAT: Cannot rip \"a:b.DAT\": its name holds \\, / or :\n"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("out/twin.DAT")), "first");
    EXPECT_EQ(readFile(dir.file("out/fine/ok.DAT")), "ok");
    // The count includes folders: twin.DAT, fine and fine/ok.DAT make three, so nothing was
    // written for the skipped entries.
    EXPECT_EQ(filesUnder(dir.file("out")).size(), 3u);
    // This is where out/../escape.DAT would have landed.
    EXPECT_FALSE(fs::exists(dir.file("escape.DAT")));
}

TEST_F(RezTest, HelpAndVersion)
{
    ToolRun run = rez("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: rez COMMAND")) << run.out;
    // Help is answered while the options are parsed, before an archive is asked for, so no operand
    // is needed.
    run = rez("extract --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: rez extract")) << run.out;
    run = rez("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("rez (Quarn Ripper) ")) << run.out;
}

TEST_F(RezTest, DiskFillingUpStopsTheRunWithoutAHalfFile)
{
    // A folder of 1 MiB of its own, in a mount namespace of this test alone.
    const std::string big(3 << 20, 'b');
    dir.write("big.rez", rezwriter::buildArchive(DirLayout{"", {{"small", "DAT", "s"}, {"big", "DAT", big}, {"after", "DAT", "a"}}, {}}));
    fs::create_directories(dir.file("tiny"));
    // The inner quoting leaves $? to the shell inside the namespace. That shell must also do the
    // listing, as the mount disappears when it ends. ls -A shows names that begin with a dot as
    // well, so a temporary file left behind would be seen.
    const std::string command = "unshare -m sh -c " + shellQuoted("mount -t tmpfs -o size=1m tmpfs tiny || exit 99; " + shellQuoted(REZ_PATH) + " extract -q -C tiny big.rez; echo status $?; ls -A tiny");
    const ToolRun run = runTool(dir, command);
    // Mounting needs rights that the machine may not give. Without the word "status" in the output
    // the command never ran, and the test is skipped, not failed.
    if (run.out.empty() || run.status == 99 || run.out.find("status") == std::string::npos)
        GTEST_SKIP() << "cannot mount a small file system here: " << run.err;
    EXPECT_EQ(run.out, "status 1\nsmall.DAT\n");
    EXPECT_NE(run.err.find("rez: big.DAT: Disk full\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rez: stopped: Disk full\n"), std::string::npos) << run.err;
}

TEST_F(RezTest, TexturesComeOutAsPictures)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF8000;
    palette[2] = 0x0040C0;
    // Two pixels with palette indices 1 and 2. The colours are 0xRRGGBB, so the picture must read
    // FF 80 00, then 00 40 C0.
    const std::string texture = rezwriter::makeDtx(2, 1, palette, "\x01\x02");
    const DirLayout layout{"",
                           {{"sky", "DTX", texture}, {"empty", "DTX", rezwriter::makeDtx(0, 0, palette, "")},
                            {"note", "TXT", "not a picture"}},
                           {}};
    dir.write("pictures.rez", rezwriter::buildArchive(layout));

    ToolRun run = rez("picture pictures.rez sky.DTX");
    EXPECT_EQ(run.status, 0) << run.err;
    // The s suffix keeps the full length of the literal. As a plain C string it would end at its
    // first zero byte, after FF 80.
    EXPECT_EQ(runTool(dir, "convert sky.png -depth 8 rgb:-").out, "\xFF\x80\x00\x00\x40\xC0"s);
    run = rez("picture pictures.rez sky.DTX -o elsewhere.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("elsewhere.png")), readFile(dir.file("sky.png")));

    const struct {
        const char *arguments;
        const char *err;
    } refusals[] = {
        {"picture pictures.rez note.TXT", "rez: note.TXT: not a DTX texture\n"},
        {"picture pictures.rez nowhere.DTX", "rez: nowhere.DTX: not found in the archive\n"},
        {"picture pictures.rez empty.DTX", "rez: empty.DTX: The texture has no pixels (0 x 0)\n"},
    };
    for (const auto &c : refusals) {
        run = rez(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        // Here the whole text is compared: a refusal is one line, with no usage text after it.
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
    EXPECT_EQ(rez("picture pictures.rez").status, 64);

    // Beside each ripped texture; one that cannot be a picture is told and
    // the rest goes on.
    run = rez("extract -q --png -C out pictures.rez");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rez: empty.png: The texture has no pixels (0 x 0)\n");
    // The ripped texture must equal the archive's bytes exactly; the PNG is an addition and does
    // not replace it.
    EXPECT_EQ(readFile(dir.file("out/sky.DTX")), texture);
    EXPECT_EQ(readFile(dir.file("out/sky.png")), readFile(dir.file("sky.png")));
    // Only the picture of the 0 x 0 texture fails. Its DTX file is still ripped, while the status
    // becomes 1.
    EXPECT_TRUE(fs::exists(dir.file("out/empty.DTX")));
    EXPECT_FALSE(fs::exists(dir.file("out/empty.png")));
    EXPECT_FALSE(fs::exists(dir.file("out/note.png")));
}
