/*
 * Runs the rezdump program on small archives and compares its exit status, output and error text.
 * Each test builds an image, writes it to a temporary folder and passes the path through a shell,
 * which is why both words of the command are quoted.
 */
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace quarn::test;
using quarn::rezwriter::RezImage;
using quarn::rezwriter::tagBytes;

namespace {

ToolRun rezdump(const TempDir &dir, const std::string &archive)
{
    return runTool(dir, shellQuoted(REZDUMP_PATH) + " " + shellQuoted(archive));
}

} // namespace

TEST(RezdumpTest, PrintsTheModelWithEscapedTexts)
{
    TempDir dir;
    RezImage image;
    const std::int32_t start = image.size();
    // Holds what the dump has to escape: a NUL in the tag, and a backslash, a tab and a byte above
    // ASCII in the name.
    image.appendFileEntry(1000, -5, std::string("A\0B\0", 4), "back\\slash\tcaf\xE9");
    image.appendHead(2, 7, 8);
    const std::size_t sub = image.appendDirEntry(0, 0, "sub dir");
    // Set before the sub-directory's list is appended, so that list stays outside the root's
    // extent.
    image.setRoot(start, image.size() - start);
    const std::int32_t subStart = image.size();
    image.appendFileEntry(3, 4, tagBytes("DTX"), "sky");
    image.putInt32(sub + 4, subStart);
    image.putInt32(sub + 8, image.size() - subStart);
    const std::string path = dir.write("q.rez", image.bytes());

    const ToolRun run = rezdump(dir, path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // C0 is 192: the second entry starts at 139 + 45 = 184, and the label names the place 8 bytes
    // into it. A directory's own entries are printed before its sub-directories.
    EXPECT_EQ(run.out, "D\t0\t" + path + "\n"
                       "E\t0\t1000\t-5\t\\x00A\tback\\x5cslash\\x09caf\\xe9\n"
                       "E\t2\t7\t8\t\tEntType02 at C0\n"
                       "D\t1\tsub dir\n"
                       "E\t0\t3\t4\tDTX\tsky\n");
}

TEST(RezdumpTest, ExitStatusTellsRefusalFromFailure)
{
    TempDir dir;
    ToolRun run = rezdump(dir, dir.write("text.rez", "this is no archive"));
    // Status 2 is kept for files without the signature; other errors give 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "That is not a Quarn Rez file!\n");

    run = rezdump(dir, dir.file("missing.rez"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "File not found\n");

    // A directory past the end: the part read so far, then the error.
    RezImage image;
    const std::int32_t start = image.size();
    image.appendFileEntry(0, 0, tagBytes("WAV"), "door");
    image.appendDirEntry(1 << 20, 10, "lost");
    image.setRoot(start, image.size() - start);
    const std::string damaged = dir.write("damaged.rez", image.bytes());
    run = rezdump(dir, damaged);
    EXPECT_EQ(run.status, 1);
    // The node for "lost" is made before its list is read, so it is printed although that read
    // fails.
    EXPECT_EQ(run.out, "D\t0\t" + damaged + "\nE\t0\t0\t0\tWAV\tdoor\nD\t1\tlost\n");
    EXPECT_EQ(run.err, "Read beyond end of file\n");
}
