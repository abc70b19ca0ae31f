// rez grep as a shell user meets it: lines, options, stacks, exit statuses.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// GoogleTest builds a new fixture for each test, so both archives are written afresh and a test
// may add files beside them.
class RezGrepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The entries hold what is awkward to print: a newline, escape bytes in a name as well as
        // in data, and 0xE9, which is é in Windows-1252 but not valid UTF-8 by itself.
        bytes = rezwriter::buildArchive(DirLayout{
            "",
            {{"readme", "TXT", "Hello sky, hello SKY.\n"}, {"e\x1B]0;x", "DAT", "sky\x1B[2J"}},
            {DirLayout{"textures", {{"sky", "DTX", "RIFF\xE9sky"}}, {}}}});
        dir.write("a.rez", bytes);
        // README.txt differs from readme.TXT only in case, so stacking this archive with -a hides
        // the base's file and its matches.
        dir.write("mod.rez",
                  rezwriter::buildArchive(DirLayout{"", {{"README", "txt", "nothing here"}}, {}}));
    }

    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
    // The archive as written to a.rez, kept so that a test can work out where data lies in it.
    std::string bytes;
};

} // namespace

TEST_F(RezGrepTest, LinesCountsAndPaths)
{
    // With -b the offset counts from the start of the archive, not of the file, so the expected
    // number is searched for in the image instead of being fixed.
    const std::string riffAt = std::to_string(bytes.find("RIFF"));
    // A line is path, offset and text. The data's own newline is shown as a backslash and n; the
    // real newline after it ends the record.
    const std::string readme = "readme.TXT:6:Hello sky, hello SKY.\\n\n";
    const std::string sneaky = "e\\033]0;x.DAT:0:sky\\033[2J\n";
    // RIFF and the 0xE9 byte take offsets 0 to 4, so sky is at 5. The byte is printed as the two
    // UTF-8 bytes of é.
    const std::string sky = "textures/sky.DTX:5:RIFF\xC3\xA9sky\n";
    // Text before a match is limited to 16 bytes: SKY at 17 in readme.TXT is shown from offset 1,
    // which drops the H, while sky at 6 is shown from 0. With -i, case is ignored in path
    // arguments too, and matches follow the archive's order, not that of the arguments.
    const struct {
        std::string arguments;
        int status;
        std::string out;
    } cases[] = {
        {"grep sky a.rez", 0, readme + sneaky + sky},
        {"grep sky - < a.rez", 0, readme + sneaky + sky},
        {"grep -i SKY a.rez", 0, readme + "readme.TXT:17:ello sky, hello SKY.\\n\n" + sneaky + sky},
        {"grep -i 'ÉSKY' a.rez", 0, "textures/sky.DTX:4:RIFF\xC3\xA9sky\n"},
        {"grep -l -i sky a.rez", 0, "readme.TXT\ne\\033]0;x.DAT\ntextures/sky.DTX\n"},
        {"grep --files-with-matches SKY a.rez", 0, "readme.TXT\n"},
        {"grep -c -i sky a.rez", 0, "readme.TXT:2\ne\\033]0;x.DAT:1\ntextures/sky.DTX:1\n"},
        {"grep --count SKY a.rez", 0, "readme.TXT:1\n"},
        {"grep --hex '52 49 46 46' a.rez", 0, "textures/sky.DTX:0:RIFF\xC3\xA9sky\n"},
        {"grep -b --hex 52494646 a.rez", 0, "textures/sky.DTX:" + riffAt + ":RIFF\xC3\xA9sky\n"},
        {"grep sky a.rez textures", 0, sky},
        {"grep -i sky a.rez TEXTURES '*.dat'", 0, sneaky + "textures/sky.DTX:5:RIFF\xC3\xA9sky\n"},
        {"grep -c sky a.rez -a mod.rez", 0, "e\\033]0;x.DAT:1\ntextures/sky.DTX:1\n"},
        {"grep -l here a.rez -a mod.rez", 0, "README.txt\n"},
        {"grep zebra a.rez", 1, ""},
        {"grep -q sky a.rez", 0, ""},
        {"grep -q zebra a.rez", 1, ""},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.arguments;
        EXPECT_EQ(run.err, "") << c.arguments;
    }
}

TEST_F(RezGrepTest, TroubleAndUsageErrors)
{
    dir.write("notes.txt", "no archive at all");
    // Built by hand because an entry here must claim more data than the image has.
    rezwriter::RezImage image;
    const auto data = static_cast<std::int32_t>(image.appendBytes("the sky"));
    // Taken after the data and before the entries, since the root directory is the span from here
    // to the end of the image.
    const std::int32_t root = image.size();
    image.appendFileEntry(data, 7, rezwriter::tagBytes("TXT"), "kept");
    // Shares its offset with kept.TXT but claims 700 bytes where 7 were stored, so its data runs
    // past the end.
    image.appendFileEntry(data, 700, rezwriter::tagBytes("TXT"), "gone");
    image.setRoot(root, image.size() - root);
    dir.write("damaged.rez", image.bytes());

    // Usage errors exit with 64 and trouble with an archive or path with 2, even when matches were
    // printed; under -q a match still gives 0.
    const struct {
        const char *arguments;
        int status;
        const char *out;
        const char *err; // the start of what standard error says
    } cases[] = {
        {"grep '' a.rez", 64, "", "rez: the pattern is empty\nTry 'rez grep --help'.\n"},
        {"grep --hex '52 4G' a.rez", 64, "", "rez: not bytes in hex (two digits each): \"4G\"\nTry 'rez grep --help'.\n"},
        {"grep '☃' a.rez", 64, "", "rez: the pattern holds a character that Windows-1252 has no byte for\n"},
        {"grep sky", 64, "", "rez: no archive given\nTry 'rez grep --help'.\n"},
        {"grep", 64, "", "rez: missing archive operand\nTry 'rez grep --help'.\n"},
        {"grep -x sky a.rez", 64, "", "rez: unknown option '-x'\nTry 'rez grep --help'.\n"},
        {"grep -s sky a.rez", 64, "", "rez: unknown option '-s'\nTry 'rez grep --help'.\n"},
        {"grep sky notes.txt", 2, "", "rez: notes.txt: not a Quarn REZ archive\n"},
        {"grep sky missing.rez", 2, "", "rez: missing.rez: No such file or directory\n"},
        {"grep sky - < /dev/null", 2, "", "rez: -: not a Quarn REZ archive\n"},
        {"grep sky damaged.rez", 2, "kept.TXT:4:the sky\n", "rez: gone.TXT: its data lies outside damaged.rez\n"},
        {"grep -q sky damaged.rez", 0, "", "rez: gone.TXT: its data lies outside damaged.rez\n"},
        {"grep sky a.rez nowhere", 2, "", "rez: nowhere: not found in the archive\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.out, c.out) << c.arguments;
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.arguments << "\n" << run.err;
    }

    // A match that cannot be written counts as trouble, so the status is 2 and not the 0 of a
    // match.
    const ToolRun full = runTool(dir, "{ " + shellQuoted(REZ_PATH) + " grep sky a.rez >/dev/full; }");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "rez: standard output: No space left on device\n");
}
