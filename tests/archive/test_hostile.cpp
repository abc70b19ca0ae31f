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

// Follows first children only and counts the steps down, so a lone root gives 0. It is the true
// depth only where the first child leads to the deepest node, as in a chain. A loop instead of
// recursion keeps 100,000 levels off the stack.
int depthOf(const DirectoryTree &tree)
{
    int depth = 0;
    for (const DirectoryNode *node = &tree.root(); node->childCount() > 0; node = node->child(0))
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
    // The result is the offset of the entry's head. Position and size sit 4 and 8 bytes into it
    // and are patched below, because the extent's size is known only once its last entry is
    // appended.
    const std::size_t self = image.appendDirEntry(0, 0, "self");
    image.appendFileEntry(0, 0, tagBytes("DTX"), "after");
    const std::int32_t size = image.size() - start;
    image.putInt32(self + 4, start);
    image.putInt32(self + 8, size);
    image.setRoot(start, size);

    const Opened result = openAndDump(dir.write("self.rez", image.bytes()));
    ASSERT_EQ(result.outcome, Opened::Complete) << result.error;
    const DirectoryNode &root = result.tree->root();
    // The two files are records and the directory is a child node. "after" being counted shows
    // that meeting the loop skips only the repeated directory, not the rest of the list.
    EXPECT_EQ(root.entries().count(), 2);
    ASSERT_EQ(root.childCount(), 1);
    EXPECT_EQ(root.child(0)->entries().count(), 0);
    EXPECT_EQ(root.child(0)->childCount(), 0);
}

TEST(HostileArchiveTest, MutualLoopStopsAtTheRepeatedDirectory)
{
    TempDir dir;
    RezImage image;
    const std::int32_t a = image.size();
    const std::size_t toB = image.appendDirEntry(0, 0, "b");
    const std::int32_t aSize = image.size() - a;
    const std::int32_t b = image.size();
    // The root's own extent under another name. The root is a, its child is b, and the "a" inside
    // b names an extent already open above it, so that node is listed at level 2 but gets no
    // children.
    image.appendDirEntry(a, aSize, "a");
    const std::int32_t bSize = image.size() - b;
    image.putInt32(toB + 4, b);
    image.putInt32(toB + 8, bSize);
    image.setRoot(a, aSize);

    const Opened result = openAndDump(dir.write("mutual.rez", image.bytes()));
    ASSERT_EQ(result.outcome, Opened::Complete) << result.error;
    EXPECT_EQ(result.dump, "D\t0\t" + dir.file("mutual.rez") + "\nD\t1\tb\nD\t2\ta\n");
}

TEST(HostileArchiveTest, HundredThousandLevelsDeep)
{
    TempDir dir;
    constexpr int Depth = 100000;
    const Opened result = openAndDump(dir.write("deep.rez", rezwriter::deepChainArchive(Depth)));
    ASSERT_EQ(result.outcome, Opened::Complete) << result.error;
    // In a pure chain the nodes number one more than the depth, here 100,002 against 100,001. The
    // two checks together show that no level was lost and none was read twice.
    EXPECT_EQ(depthOf(*result.tree), Depth + 1);
    EXPECT_EQ(result.tree->nodeCount(), Depth + 2);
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
    // All levels are laid out first with empty extents, since an entry can name the next level
    // only when that level's start is known.
    for (int level = 0; level < Levels; ++level) {
        starts.push_back(image.size());
        heads.push_back(image.appendDirEntry(0, 0, "l"));
        image.appendDirEntry(0, 0, "r");
    }
    // A directory entry with a one-letter name takes 18 bytes: the 12-byte head, 4 more fixed
    // bytes, the letter, its NUL and one byte after it.
    const std::int32_t levelSize = 2 * 18;
    // The last level is left out, so its entries keep size 0 and end the nesting. No directory is
    // its own ancestor here, so the check for loops never applies and only the bound on the whole
    // walk can stop it.
    for (int level = 0; level + 1 < Levels; ++level)
        for (int side = 0; side < 2; ++side) {
            image.putInt32(heads[level] + side * 18 + 4, starts[level + 1]);
            image.putInt32(heads[level] + side * 18 + 8, levelSize);
        }
    image.setRoot(starts[0], levelSize);

    const Opened result = openAndDump(dir.write("boom.rez", image.bytes()));
    EXPECT_EQ(result.outcome, Opened::Damaged);
    EXPECT_NE(result.error.find("repeat or nest without end"), std::string::npos) << result.error;
    // One node over the limit is allowed for, as nodeCount includes the root. The tree is present
    // although the outcome is Damaged, because a walk that was stopped still hands over what it
    // built.
    EXPECT_LE(result.tree->nodeCount(), MaxDirectories + 1);
}

TEST(HostileArchiveTest, ManyDirectoriesNamingOneLargeExtentAreStoppedEarly)
{
    // 998 directories all name one extent of 10,000 entries: followed
    // through, a 381 KB file would give ten million records. The walk may
    // read the archive's directory bytes only a few times over.
    TempDir dir;
    RezImage image;
    const std::int32_t shared = image.size();
    for (int i = 0; i < 10000; ++i)
        image.appendHead(7, i, 1); // unrecognised entries: 12 bytes each
    const std::int32_t sharedSize = image.size() - shared;
    const std::int32_t start = image.size();
    // Siblings sharing an extent form no loop, and 998 nodes are few, so what has to stop this
    // walk is the amount read: 998 times 10,000 entries is 9,980,000 records.
    for (int i = 0; i < 998; ++i)
        image.appendDirEntry(shared, sharedSize, "d" + std::to_string(i));
    image.setRoot(start, image.size() - start);
    ASSERT_LT(image.bytes().size(), 400'000u);

    const Opened result = openAndDump(dir.write("amplified.rez", image.bytes()));
    EXPECT_EQ(result.outcome, Opened::Damaged);
    EXPECT_NE(result.error.find("repeat or nest without end"), std::string::npos) << result.error;
    std::int64_t records = 0;
    // The root holds only directory entries and the shared extent holds none, so summing over the
    // root's children counts every record in the tree.
    for (int i = 0; i < result.tree->root().childCount(); ++i)
        records += result.tree->root().child(i)->entries().count();
    // The bound: eight times the file's bytes plus 4 MiB, at 12 bytes a record.
    EXPECT_LE(records, (8 * std::int64_t(image.bytes().size()) + (4 << 20)) / 12);
}

TEST(HostileArchiveTest, HugeAndNegativeRootFields)
{
    TempDir dir;
    // The end of an extent is position plus size, which can exceed 32 bits. In the last case
    // 2147483645 + 2147483647 would wrap to -4, an end before the start, and the root would pass
    // as empty; the expected Damaged rules that out. A negative size does mean an empty directory,
    // hence Complete.
    const struct {
        const char *name;
        std::int32_t position, size;
        Opened::Outcome outcome;
    } cases[] = {
        {"root size 2^31 - 1", 139, INT32_MAX, Opened::Damaged},
        {"root past the end", INT32_MAX, 10, Opened::Damaged},
        {"root at a negative position", -1000, 10, Opened::Damaged},
        {"negative size", 139, INT32_MIN, Opened::Complete},
        {"position near the top with a size that would overflow", INT32_MAX - 2, INT32_MAX, Opened::Damaged},
    };
    for (const auto &c : cases) {
        RezImage image;
        // One valid entry at 139, so the case with the huge size reads it first and fails only
        // when it looks for the next one.
        image.appendFileEntry(0, 0, tagBytes("DTX"), "only");
        image.setRoot(c.position, c.size);
        const Opened result = openAndDump(dir.write("fields.rez", image.bytes()));
        EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.error;
        if (c.outcome != Opened::Complete) {
            EXPECT_FALSE(result.error.empty()) << c.name;
        }
    }
}

TEST(HostileArchiveTest, NameWithoutNulRunsToTheEndOfTheFile)
{
    TempDir dir;
    RezImage image;
    // Kind 0 is a file entry. The 12-byte head and the 16 zero bytes after it fill the fixed part,
    // so the name begins at offset 28 of the entry.
    image.appendHead(0, 0, 0);
    image.bytes().append(8 + 4 + 4, '\0');
    image.bytes().append(1000, 'n'); // never ends
    // Size 1 is enough for the entry to be read whole. The name is kept to 40 characters, but the
    // reader still has to look for its NUL, and so reaches the end of the file.
    image.setRoot(139, 1);
    const Opened result = openAndDump(dir.write("noname.rez", image.bytes()));
    EXPECT_EQ(result.outcome, Opened::Damaged);
    EXPECT_EQ(result.error, "Read beyond end of file");
}

TEST(HostileArchiveTest, EveryCutAndEveryFlippedByteEndsCleanly)
{
    using rezwriter::DirLayout;
    // A small archive with each sort of entry: files with and without a tag, an entry of the
    // unrecognised kind 5, and nested directories, so that cuts and flips land in all of them.
    DirLayout root{"", {{"readme", "", "hi"}, {"odd", "", "", 5}},
                 {DirLayout{"textures", {{"sky", "DTX", "abc"}}, {DirLayout{"walls", {{"brick", "DTX", "d"}}, {}}}},
                  DirLayout{"sounds", {{"door", "WAV", "w"}}, {}}}};
    const std::string valid = rezwriter::buildArchive(root);
    TempDir dir;
    const std::string path = dir.file("sweep.rez");

    // Either result is accepted, since a flipped byte inside a name or a file's data leaves a
    // readable archive. Anything other than Complete must carry a message. One path is reused, so
    // the sweep leaves a single file behind.
    auto check = [&](const std::string &bytes, const std::string &what) {
        rezwriter::writeFile(path, bytes);
        const Opened result = openAndDump(path);
        if (result.outcome != Opened::Complete) {
            ASSERT_FALSE(result.error.empty()) << what;
        }
    };
    forEachCutAndFlip(valid, check);
}
