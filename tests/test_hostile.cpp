// Archives built to hurt: loops, endless nesting, explosive sharing, and a
// sweep of cut and damaged archives. Every one must end with a clean result
// or a clean error.

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::RezImage;
using rezwriter::tagBytes;

namespace {

// Counts steps along the first children only, so a root alone or an empty tree gives 0. It loops
// instead of recursing because one test passes a chain 100000 levels deep.
int depthOf(const DirectoryTree &tree)
{
    int depth = 0;
    for (const DirectoryNode *node = tree.root(); node && node->childCount() > 0; node = node->child(0))
        ++depth;
    return depth;
}

} // namespace

TEST(HostileArchiveTest, DirectoryNamingItselfIsNotFollowed)
{
    TempDir dir;
    RezImage image;
    const std::int32_t start = image.size();
    image.appendFileEntry(0, 0, tagBytes("DTX"), "before");
    // The size of the directory is unknown until its last entry is written, so the entry starts
    // with zeros. Its position field, 4 bytes in, and its size field, 8 bytes in, are patched
    // below to name the directory that holds it.
    const std::size_t self = image.appendDirEntry(0, 0, "self");
    image.appendFileEntry(0, 0, tagBytes("DTX"), "after");
    const std::int32_t size = image.size() - start;
    image.putInt32(self + 4, start);
    image.putInt32(self + 8, size);
    image.setRoot(start, size);

    DirectoryTree tree;
    std::string archivePath;
    const OpenResult result = openAndDump(dir.write("self.rez", image.bytes()), tree, archivePath);
    ASSERT_EQ(result.outcome, OpenResult::Opened) << result.error;
    // Both files are counted, so reading went on past the looping entry. That entry still gets a
    // node, but an empty one.
    EXPECT_EQ(tree.root()->entries().count(), 2);
    ASSERT_EQ(tree.root()->childCount(), 1);
    EXPECT_EQ(tree.root()->child(0)->entries().count(), 0);
    EXPECT_EQ(tree.root()->child(0)->childCount(), 0);
}

TEST(HostileArchiveTest, MutualLoopStopsAtTheRepeatedDirectory)
{
    TempDir dir;
    RezImage image;
    const std::int32_t a = image.size();
    // Directory b does not exist yet, so its position and size are filled in once it has been
    // written.
    const std::size_t toB = image.appendDirEntry(0, 0, "b");
    const std::int32_t aSize = image.size() - a;
    const std::int32_t b = image.size();
    image.appendDirEntry(a, aSize, "a");
    const std::int32_t bSize = image.size() - b;
    image.putInt32(toB + 4, b);
    image.putInt32(toB + 8, bSize);
    image.setRoot(a, aSize);

    const OpenResult result = openAndDump(dir.write("mutual.rez", image.bytes()));
    ASSERT_EQ(result.outcome, OpenResult::Opened) << result.error;
    // The root is directory a itself. Meeting a again at level 2 adds a node but does not read it,
    // so no second b follows at level 3.
    EXPECT_EQ(result.dump, "D 0 " + dir.file("mutual.rez") + "\nD 1 b\nD 2 a\n");
}

TEST(HostileArchiveTest, HundredThousandLevelsDeep)
{
    TempDir dir;
    constexpr int Depth = 100000;
    RezImage image;
    const std::int32_t start = image.size();
    // Level i is one directory entry naming level i + 1, which follows it.
    for (int i = 0; i < Depth; ++i) {
        // An entry with a one-letter name takes 18 bytes, so the next entry starts 18 bytes after
        // this one. A longer name would need another number here and in the size arguments.
        const std::int32_t next = image.size() + 18;
        image.appendDirEntry(next, 18, "d");
    }
    image.appendDirEntry(0, 0, "d"); // the last level names an empty directory
    image.setRoot(start, 18);

    DirectoryTree tree;
    std::string archivePath;
    const OpenResult result = openAndDump(dir.write("deep.rez", image.bytes()), tree, archivePath);
    ASSERT_EQ(result.outcome, OpenResult::Opened) << result.error;
    // The loop writes Depth entries and one more follows, which makes Depth + 1 steps below the
    // root. The root itself brings the node count to Depth + 2.
    EXPECT_EQ(depthOf(tree), Depth + 1);
    EXPECT_EQ(tree.nodeCount(), Depth + 2);
}

TEST(HostileArchiveTest, ExplosiveSharingIsStoppedByTheBound)
{
    // Each of 40 levels holds two entries naming the next level: 2^40 nodes
    // if followed without end.
    TempDir dir;
    RezImage image;
    constexpr int Levels = 40;
    std::vector<std::int32_t> starts;
    std::vector<std::size_t> heads;
    for (int level = 0; level < Levels; ++level) {
        starts.push_back(image.size());
        heads.push_back(image.appendDirEntry(0, 0, "l"));
        image.appendDirEntry(0, 0, "r");
    }
    const std::int32_t levelSize = 2 * 18;
    // Links are patched in a second pass because a level's start is known only after the levels
    // before it are written. The second entry of a level lies 18 bytes after the first. The last
    // level keeps its zeros and so names empty directories.
    for (int level = 0; level + 1 < Levels; ++level)
        for (int side = 0; side < 2; ++side) {
            image.putInt32(heads[level] + side * 18 + 4, starts[level + 1]);
            image.putInt32(heads[level] + side * 18 + 8, levelSize);
        }
    image.setRoot(starts[0], levelSize);

    DirectoryTree tree;
    std::string archivePath;
    const OpenResult result = openAndDump(dir.write("boom.rez", image.bytes()), tree, archivePath);
    // No directory here contains itself, so stopping at repeated ancestors is not enough. Only a
    // bound on the total number of directories ends this one, and it ends as a failure, unlike the
    // loops above.
    EXPECT_EQ(result.outcome, OpenResult::Failed);
    EXPECT_NE(result.error.find("repeat or nest without end"), std::string::npos) << result.error;
    EXPECT_LE(tree.nodeCount(), MaxDirectories + 1);
    // The path is handed out only by a successful open, although a partial tree may remain.
    EXPECT_TRUE(archivePath.empty());
}

TEST(HostileArchiveTest, HugeAndNegativeRootFields)
{
    TempDir dir;
    // A negative size is no error and simply opens. In the last row, position plus size is
    // 2147483645 + 2147483647, which would wrap to -4 in 32 bits and could pass a check against
    // the file size.
    const struct {
        const char *name;
        std::int32_t position, size;
        OpenResult::Outcome outcome;
    } cases[] = {
        {"root size 2^31 - 1", 139, INT32_MAX, OpenResult::Failed},
        {"root past the end", INT32_MAX, 10, OpenResult::Failed},
        {"root at a negative position", -1000, 10, OpenResult::Failed},
        {"negative size", 139, INT32_MIN, OpenResult::Opened},
        {"position near the top with a size that would overflow", INT32_MAX - 2, INT32_MAX, OpenResult::Failed},
    };
    for (const auto &c : cases) {
        RezImage image;
        image.appendFileEntry(0, 0, tagBytes("DTX"), "only");
        image.setRoot(c.position, c.size);
        const OpenResult result = openAndDump(dir.write("fields.rez", image.bytes()));
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.error;
        if (c.outcome == OpenResult::Failed) {
            EXPECT_FALSE(result.error.empty()) << c.name;
        }
    }
}

TEST(HostileArchiveTest, NameWithoutNulRunsToTheEndOfTheFile)
{
    TempDir dir;
    RezImage image;
    image.appendHead(0, 0, 0);
    image.bytes().append(8 + 4 + 4, '\0');
    image.bytes().append(1000, 'n'); // never ends
    // A root size of 1 is enough to make the reader start an entry. The name then carries it past
    // that size to the end of the file, where the missing NUL becomes a read error.
    image.setRoot(139, 1);
    const OpenResult result = openAndDump(dir.write("noname.rez", image.bytes()));
    EXPECT_EQ(result.outcome, OpenResult::Failed);
    EXPECT_EQ(result.error, "Read beyond end of file");
}

TEST(HostileArchiveTest, EveryCutAndEveryFlippedByteEndsCleanly)
{
    using rezwriter::DirSpec;
    DirSpec root{"", {{"readme", "", "hi"}, {"odd", "", "", 5}},
                 {DirSpec{"textures", {{"sky", "DTX", "abc"}}, {DirSpec{"walls", {{"brick", "DTX", "d"}}, {}}}},
                  DirSpec{"sounds", {{"door", "WAV", "w"}}, {}}}};
    const std::string valid = rezwriter::buildArchive(root);
    TempDir dir;
    const std::string path = dir.file("sweep.rez");

    // Accepts a successful open too, since damage may fall where the reader does not notice it. A
    // failed assertion leaves only the lambda, so the sweep goes on, and the label tells which
    // variant failed.
    auto check = [&](const std::string &bytes, const std::string &what) {
        rezwriter::writeFile(path, bytes);
        const OpenResult result = openAndDump(path);
        if (result.outcome != OpenResult::Opened) {
            ASSERT_FALSE(result.error.empty()) << what;
        }
    };
    // Runs from the empty file up to one byte short of the whole archive.
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        check(valid.substr(0, cut), "cut at " + std::to_string(cut));
    // The masks change the lowest bit, the highest bit and all bits of a byte. A 0x00 becomes
    // 0x01, 0x80 or 0xFF, which turns small positions and sizes into slightly wrong, negative or
    // huge ones.
    for (std::size_t at = 0; at < valid.size(); ++at)
        for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
            // Starts from the valid archive each time, so exactly one byte differs.
            std::string damaged = valid;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            check(damaged, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
        }
}
