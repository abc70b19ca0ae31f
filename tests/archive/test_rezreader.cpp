/*
 * Checks the archive reader from whole files down to its two smallest read functions. Most tests
 * build an image in memory, write it to a temporary folder, open it and compare the outcome, error
 * and tree. The outcomes separate a file without the signature (Refused), an error before any tree
 * exists (Failed), an error during the walk, which leaves a partial tree (Damaged), and a full
 * read (Complete). The expected offsets rest on a header of 139 bytes, after which the first
 * appended entry lies.
 */
#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "platform/binaryfile.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::RezImage;
using rezwriter::tagBytes;

namespace {

// An archive whose root holds exactly what `fill` appends.
template <typename Fill>
std::string archiveWithRoot(Fill &&fill, std::size_t signatureOffset = 0)
{
    RezImage image(signatureOffset);
    // Taken before fill runs, so the root's extent covers exactly the bytes that fill adds.
    // Entries inside it that name other places must use positions counted from the start of the
    // file.
    const std::int32_t start = image.size();
    fill(image);
    image.setRoot(start, image.size() - start);
    return image.bytes();
}

std::string oneFileArchive()
{
    // The entry takes 33 bytes: 28 fixed, "sky", its NUL and one byte more. The file is therefore
    // 139 + 33 = 172 bytes long.
    return archiveWithRoot([](RezImage &image) { image.appendFileEntry(0, 1, tagBytes("DTX"), "sky"); });
}

// Keeps the last opened tree alive for the test body, since many tests use only the outcome and
// drop the Opened at once. Each open replaces the tree, so references into an earlier one must not
// be used afterwards. Calling root() needs an open that gave a tree; after Refused or Failed the
// pointer is null.
class RezReaderTest : public ::testing::Test {
protected:
    Opened open(std::string_view bytes, const std::string &name = "a.rez")
    {
        Opened opened = openAndDump(dir.write(name, bytes));
        tree = opened.tree;
        return opened;
    }
    const DirectoryNode &root() const { return tree->root(); }

    TempDir dir;
    std::shared_ptr<const DirectoryTree> tree;
};

} // namespace

TEST_F(RezReaderTest, SignatureMustStandWithinTheFirstSixteenBytes)
{
    // Each area is exactly 16 bytes, so the replacement below shifts nothing and the rest of the
    // header stays valid. The signature is six letters long, so 10 is the last start that fits;
    // from 11 its final letter would fall at offset 16, outside the area. Letter case counts.
    const struct {
        const char *name;
        std::string area; // the first 16 bytes
        bool accepted;
    } cases[] = {
        {"at 0", std::string("RezMgr") + std::string(10, ' '), true},
        {"at 10, ending at 15", std::string(10, ' ') + "RezMgr", true},
        {"after NUL bytes", std::string(4, '\0') + "RezMgr" + std::string(6, '\0'), true},
        {"at 11, cut by the area", std::string(11, ' ') + "RezMg", false},
        {"lower case", std::string("rezmgr") + std::string(10, ' '), false},
        {"upper case", std::string("REZMGR") + std::string(10, ' '), false},
    };
    const std::string valid = oneFileArchive();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = valid;
        bytes.replace(0, 16, c.area);
        const Opened result = open(bytes, "candidate.rez");
        if (c.accepted) {
            EXPECT_EQ(result.outcome, Opened::Complete);
            EXPECT_EQ(tree->root().text(), dir.file("candidate.rez"));
        } else {
            // Refused before anything was read: there is no tree.
            EXPECT_EQ(result.outcome, Opened::Refused);
            EXPECT_EQ(result.error, "That is not a Quarn Rez file!");
            EXPECT_EQ(result.tree, nullptr);
        }
    }
}

TEST_F(RezReaderTest, ShortFilesFailBeforeAnyTree)
{
    // The first case does begin with the signature, yet it is Failed and not Refused: the 16 bytes
    // cannot be read in full, so the signature is never judged. The second has 138 of the header's
    // 139 bytes.
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"15 bytes", std::string("RezMgr") + std::string(9, ' ')},
        {"header cut before 139", RezImage().bytes().substr(0, 138)},
        {"empty file", ""},
    };
    for (const auto &c : cases) {
        const Opened result = open(c.bytes, "short.rez");
        EXPECT_EQ(result.outcome, Opened::Failed) << c.name;
        EXPECT_EQ(result.error, "Read beyond end of file") << c.name;
        EXPECT_EQ(result.tree, nullptr) << c.name;
    }
}

TEST_F(RezReaderTest, ReadsNestedDirectoriesDepthFirstInArchiveOrder)
{
    using rezwriter::DirLayout;
    // Two files share one name on purpose: both must be kept, in their order.
    DirLayout walls{"walls", {{"brick01", "DTX", "bbbb"}, {"brick01", "DTX", "cc"}}, {}};
    DirLayout root{"", {{"readme", "", "hello"}}, {DirLayout{"textures", {{"sky", "DTX", "s"}}, {walls}},
                                                 DirLayout{"sounds", {{"door", "WAV", "w"}}, {}}, DirLayout{"empty", {}, {}}}};
    const std::string path = dir.write("quarn.rez", rezwriter::buildArchive(root));
    const Opened result = openAndDump(path);
    ASSERT_EQ(result.outcome, Opened::Complete) << result.error;
    // File contents are packed from 139 on in the order of the walk: "hello" takes 139 to 143, "s"
    // 144, "bbbb" 145 to 148, "cc" 149 and 150, "w" 151. A directory without entries still gets a
    // node, which makes five with the root.
    EXPECT_EQ(result.dump, "D\t0\t" + path + "\n"
                           "E\t0\t139\t5\t\treadme\n"
                           "D\t1\ttextures\n"
                           "E\t0\t144\t1\tDTX\tsky\n"
                           "D\t2\twalls\n"
                           "E\t0\t145\t4\tDTX\tbrick01\n"
                           "E\t0\t149\t2\tDTX\tbrick01\n"
                           "D\t1\tsounds\n"
                           "E\t0\t151\t1\tWAV\tdoor\n"
                           "D\t1\tempty\n");
    EXPECT_EQ(result.archive->path(), path);
    EXPECT_EQ(result.tree->nodeCount(), 5);

    // The same archive again gives the same tree.
    EXPECT_EQ(openAndDump(path).dump, result.dump);
}

TEST_F(RezReaderTest, ExtentsDecideWhichEntriesBelongToADirectory)
{
    // An entry belongs to the directory if it starts before the extent's end, and is then read
    // whole even where it runs past that end. With size 20 the first entry starts at 0 and is
    // read; the next would start at 34, so reading stops. With size 35 the second starts at 34,
    // just inside, and is read to 68.
    const struct {
        const char *name;
        std::int32_t rootSize; // relative to a root of two 34-byte file entries
        const char *expected;
    } cases[] = {
        {"size 0 reads nothing", 0, ""},
        {"size 1 reads one whole entry", 1, "a"},
        {"ending inside the first entry", 20, "a"},
        {"ending exactly after the first", 34, "a"},
        {"one byte into the second", 35, "ab"},
        {"both", 68, "ab"},
        {"negative size reads nothing", -5, ""},
    };
    for (const auto &c : cases) {
        RezImage image;
        const std::int32_t start = image.size();
        image.appendFileEntry(0, 0, tagBytes("DAT"), "aaaa");
        image.appendFileEntry(0, 0, tagBytes("DAT"), "bbbb");
        image.setRoot(start, c.rootSize);
        const Opened result = open(image.bytes());
        ASSERT_EQ(result.outcome, Opened::Complete) << c.name << result.error;
        std::string names;
        // One letter for each record, so the string shows both which entries were read and their
        // order.
        for (const EntryRecord &r : root().entries())
            names += r.name.view().front();
        EXPECT_EQ(names, c.expected) << c.name;
    }
}

TEST_F(RezReaderTest, EmptyDirectoriesAreNeverRead)
{
    // A sub-directory of size 0 pointing past the end of the file, and an
    // empty root pointing there too: nothing is read at either position.
    std::string bytes = archiveWithRoot([](RezImage &image) { image.appendDirEntry(1 << 30, 0, "nothing"); });
    Opened result = open(bytes);
    ASSERT_EQ(result.outcome, Opened::Complete) << result.error;
    EXPECT_EQ(root().childCount(), 1);
    EXPECT_EQ(root().child(0)->entries().count(), 0);

    RezImage empty;
    // The image is just the header here, so 5000 lies well past its end. Only the size of 0 keeps
    // this from being an error.
    empty.setRoot(5000, 0);
    result = open(empty.bytes());
    ASSERT_EQ(result.outcome, Opened::Complete) << result.error;
    EXPECT_EQ(root().entries().count(), 0);
    EXPECT_EQ(root().childCount(), 0);
}

TEST_F(RezReaderTest, SharedExtentsGiveNodesWithTheirOwnRecords)
{
    RezImage image;
    const std::int32_t shared = image.size();
    image.appendFileEntry(7, 9, tagBytes("WAV"), "door");
    const std::int32_t sharedSize = image.size() - shared;
    const std::int32_t start = image.size();
    // Siblings naming one extent are no loop, so it is read once for each of them. The lists must
    // be separate objects with equal content, so neither node depends on the other.
    image.appendDirEntry(shared, sharedSize, "one");
    image.appendDirEntry(shared, sharedSize, "two");
    image.setRoot(start, image.size() - start);
    ASSERT_EQ(open(image.bytes()).outcome, Opened::Complete);
    const DirectoryNode *one = root().child(0);
    const DirectoryNode *two = root().child(1);
    ASSERT_EQ(one->entries().count(), 1);
    ASSERT_EQ(two->entries().count(), 1);
    EXPECT_NE(&one->entries(), &two->entries());
    EXPECT_EQ(two->entries()[0].name.view(), "door");
}

TEST_F(RezReaderTest, UnrecognisedEntriesAreLabelledAndTakeTwelveBytes)
{
    // The kind is printed in hexadecimal with at least two digits, and as unsigned, so -1 gives
    // FFFFFFFF. The place is 8 bytes into the entry: 500 + 8 = 508, which is 1FC.
    const struct {
        std::int32_t kind;
        const char *label;
    } cases[] = {{2, "EntType02 at 1FC"}, {300, "EntType12C at 1FC"}, {-1, "EntTypeFFFFFFFF at 1FC"}};
    for (const auto &c : cases) {
        RezImage image;
        // Pads the image so that the entry starts at 500, whatever the header's length.
        image.bytes().resize(500, '\0');
        image.appendHead(c.kind, 1234, -7);
        image.appendFileEntry(0, 3, tagBytes("DAT"), "next"); // at 512
        image.setRoot(500, image.size() - 500);
        ASSERT_EQ(open(image.bytes()).outcome, Opened::Complete);
        const EntryList &entries = root().entries();
        ASSERT_EQ(entries.count(), 2);
        EXPECT_EQ(entries[0].kind, c.kind);
        EXPECT_EQ(entries[0].name.view(), c.label);
        EXPECT_TRUE(entries[0].typeTag.empty());
        EXPECT_EQ(entries[0].position, 1234);
        EXPECT_EQ(entries[0].size, -7);
        // Found only if the unrecognised entry took exactly 12 bytes; any other step would start
        // this one in the wrong place.
        EXPECT_EQ(entries[1].name.view(), "next");
    }
}

TEST_F(RezReaderTest, TypeTagsAreReadBackToFront)
{
    // Every case fits one rule: count the bytes that are not NUL, take that many from the front,
    // and reverse them. "A\0B\0" has two such bytes, so "A\0" is taken and becomes "\0A";
    // "\0\0\0Z" has one, so a single NUL remains and the Z is lost. NULs can therefore stand
    // inside a tag, and the explicit lengths here are needed to keep them.
    const struct {
        std::string stored;
        std::string tag;
    } cases[] = {
        {std::string("XTD\0", 4), "DTX"},
        {"ABCD", "DCBA"},
        {std::string(4, '\0'), ""},
        {std::string("A\0B\0", 4), std::string("\0A", 2)},
        {std::string("\0\0\0Z", 4), std::string("\0", 1)},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(open(archiveWithRoot([&](RezImage &image) { image.appendFileEntry(0, 0, c.stored, "n"); })).outcome,
                  Opened::Complete);
        EXPECT_EQ(root().entries()[0].typeTag.view(), c.tag);
    }
}

TEST_F(RezReaderTest, LongNamesAreCutAndReadOnToTheirEnd)
{
    // 40 just fits, 45 is cut, and 255 and 300 lie on both sides of the point where a length no
    // longer fits in one byte.
    for (const std::size_t length : {40u, 45u, 255u, 300u}) {
        const std::string name(length, 'n');
        const std::string bytes = archiveWithRoot([&](RezImage &image) {
            image.appendFileEntry(0, 0, tagBytes("DTX"), name);
            image.appendFileEntry(0, 0, tagBytes("WAV"), "after");
            // Size 0, so the position is never visited and only the handling of the name is
            // tested.
            image.appendDirEntry(image.size() + 100, 0, name + "dir");
            image.appendFileEntry(0, 0, tagBytes("ABC"), "last");
        });
        ASSERT_EQ(open(bytes).outcome, Opened::Complete) << length;
        const EntryList &entries = root().entries();
        // Three, not four: the directory is a child node and not a record. That "after" and "last"
        // are intact shows that reading went on to each long name's NUL and did not stop at
        // character 40.
        ASSERT_EQ(entries.count(), 3) << length;
        EXPECT_EQ(entries[0].name.view(), name.substr(0, 40));
        EXPECT_EQ(entries[1].name.view(), "after");
        EXPECT_EQ(entries[2].name.view(), "last");
        EXPECT_EQ(root().child(0)->text(), (name + "dir").substr(0, 40));
    }
}

TEST_F(RezReaderTest, LastEntryNeedsNoByteAfterItsName)
{
    std::string bytes = oneFileArchive();
    // Leaves 171 bytes, with the name's NUL as the last one.
    bytes.pop_back(); // the byte after the NUL
    RezImage image;
    image.bytes() = bytes;
    // The header copied from the whole archive still says 33 bytes; this sets 171 - 139 = 32, so
    // the extent ends with the file. The missing byte must not count as a read past the end.
    image.setRoot(139, static_cast<std::int32_t>(bytes.size()) - 139);
    const Opened result = open(image.bytes());
    EXPECT_EQ(result.outcome, Opened::Complete) << result.error;
    EXPECT_EQ(root().entries().count(), 1);
}

TEST_F(RezReaderTest, FiveHundredEntriesKeepTheirOrder)
{
    const std::string bytes = archiveWithRoot([](RezImage &image) {
        for (int i = 0; i < 500; ++i)
            image.appendFileEntry(i, i, tagBytes("DAT"), "f" + std::to_string(i));
    });
    ASSERT_EQ(open(bytes).outcome, Opened::Complete);
    const EntryList &entries = root().entries();
    ASSERT_EQ(entries.count(), 500);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(entries[i].name.view(), "f" + std::to_string(i));
}

TEST_F(RezReaderTest, NumbersAreSignedThirtyTwoBit)
{
    const std::string bytes = archiveWithRoot([](RezImage &image) {
        // The bits of 2^31 read as signed are INT32_MIN. A file entry's position and size are only
        // recorded, not checked against the file, which is why this archive still opens as
        // Complete.
        image.appendFileEntry(static_cast<std::int32_t>(0x80000000u), -1, tagBytes("DAT"), "big");
    });
    ASSERT_EQ(open(bytes).outcome, Opened::Complete);
    EXPECT_EQ(root().entries()[0].position, INT32_MIN);
    EXPECT_EQ(root().entries()[0].size, -1);
}

TEST_F(RezReaderTest, RootTextIsTheWholePathAsGiven)
{
    // 64 characters, more than the 40 kept for names inside the archive, so a root text cut in the
    // same way would show.
    const std::string longName = std::string(60, 'q') + ".rez";
    dir.write(longName, oneFileArchive());
    // The "/./" would vanish if the path were normalised on its way to the root's text or the
    // archive's path.
    const std::string spelled = dir.path() + "/./" + longName;
    const Opened result = openAndDump(spelled);
    ASSERT_EQ(result.outcome, Opened::Complete);
    EXPECT_EQ(result.tree->root().text(), spelled);
    EXPECT_EQ(result.archive->path(), spelled);
}

TEST_F(RezReaderTest, FailureWhileWalkingGivesThePartialTree)
{
    const struct {
        const char *name;
        std::int32_t subPosition; // of the second sub-directory
        const char *error;
    } cases[] = {
        {"directory past the end", 1 << 20, "Read beyond end of file"},
        {"negative directory position", -16, "I/O error 22"},
    };
    for (const auto &c : cases) {
        const std::string bytes = archiveWithRoot([&](RezImage &image) {
            image.appendFileEntry(0, 0, tagBytes("DTX"), "first");
            image.appendDirEntry(0, 0, "fine");
            image.appendDirEntry(c.subPosition, 40, "broken");
            image.appendFileEntry(0, 0, tagBytes("DTX"), "never");
        });
        const Opened result = open(bytes, "damaged.rez");
        EXPECT_EQ(result.outcome, Opened::Damaged) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        // Sub-directories are read where their entries stand, so the error in "broken" ends the
        // walk before the entry after it is reached. The node "broken" is there because it is
        // added before its list is read.
        EXPECT_EQ(result.dump, "D\t0\t" + dir.file("damaged.rez") + "\nE\t0\t0\t0\tDTX\tfirst\nD\t1\tfine\nD\t1\tbroken\n")
            << c.name;
        // The tree knows the archive it came from.
        EXPECT_EQ(result.archive->path(), dir.file("damaged.rez"));
    }
}

TEST_F(RezReaderTest, FailureInsideANestedDirectoryKeepsWhatWasReadAtEveryDepth)
{
    // The root's second entry is a directory whose list fails at its second
    // entry: the files read before, at both depths, stay; nothing after.
    RezImage image;
    const std::int32_t nested = image.size();
    image.appendFileEntry(0, 0, tagBytes("DAT"), "below");
    // The bad entry stands between two files, so the result shows that "below" is kept and "never"
    // is not reached.
    image.appendDirEntry(-16, 40, "broken");
    image.appendFileEntry(0, 0, tagBytes("DAT"), "never");
    const std::int32_t nestedSize = image.size() - nested;
    const std::int32_t start = image.size();
    image.appendFileEntry(0, 0, tagBytes("DTX"), "first");
    image.appendDirEntry(nested, nestedSize, "deep");
    // Missing from the expected dump: an error inside "deep" ends the whole walk, not just that
    // directory.
    image.appendFileEntry(0, 0, tagBytes("DTX"), "after");
    image.setRoot(start, image.size() - start);
    const Opened result = open(image.bytes(), "damaged.rez");
    EXPECT_EQ(result.outcome, Opened::Damaged);
    EXPECT_EQ(result.error, "I/O error 22");
    EXPECT_EQ(result.dump, "D\t0\t" + dir.file("damaged.rez")
                               + "\nE\t0\t0\t0\tDTX\tfirst\nD\t1\tdeep\nE\t0\t0\t0\tDAT\tbelow\nD\t2\tbroken\n");
}

TEST_F(RezReaderTest, EntriesRunningPastTheEndOfTheFileFail)
{
    const std::string whole = oneFileArchive();
    // Cut inside the head, the tag and the name of the only entry.
    for (const std::size_t cut : {139u + 6, 139u + 22, 139u + 29}) {
        const Opened result = open(whole.substr(0, cut));
        EXPECT_EQ(result.outcome, Opened::Damaged) << cut;
        EXPECT_EQ(result.error, "Read beyond end of file") << cut;
    }
}

TEST_F(RezReaderTest, OpenErrorsNameTheCause)
{
    // An ordinary file, used below as if it were a folder.
    dir.write("plain", "x");
    const struct {
        std::string path;
        const char *error;
    } cases[] = {
        {dir.file("missing.rez"), "File not found"},
        {dir.file("nofolder/quarn.rez"), "Invalid filename"},
        {dir.file("plain/quarn.rez"), "Invalid filename"},
        {dir.path(), "I/O error 21"}, // a folder: reading it is refused
    };
    for (const auto &c : cases) {
        const Opened result = openAndDump(c.path);
        EXPECT_EQ(result.outcome, Opened::Failed) << c.path;
        EXPECT_EQ(result.error, c.error) << c.path;
    }
}

TEST_F(RezReaderTest, ArchivesOverTwoGibibytesAreRefusedBeforeAnyTree)
{
    // Sparse files: the valid archive at their start, nothing after it.
    constexpr std::uintmax_t Largest = 0x7fffffff;
    // 2^31 - 1 is the largest offset a signed 32-bit position can hold. A file of exactly that
    // size is accepted and one byte more is refused. The wide type of Largest lets Largest + 1 be
    // computed without overflow.
    const struct {
        std::uintmax_t size;
        Opened::Outcome outcome;
        const char *error;
    } cases[] = {
        {Largest, Opened::Complete, ""},
        {Largest + 1, Opened::Failed, TooLargeMessage},
        {Largest + 2, Opened::Failed, TooLargeMessage},
    };
    for (const auto &c : cases) {
        const std::string path = dir.write("big.rez", oneFileArchive());
        // Grows the file with zero bytes. The root's extent is unchanged, so the walk never enters
        // the added part.
        std::filesystem::resize_file(path, c.size);
        const Opened result = openAndDump(path);
        EXPECT_EQ(result.outcome, c.outcome) << c.size;
        EXPECT_EQ(result.error, c.error) << c.size;
    }
}

TEST(ReadPrimitivesTest, CStringAndTypeTagLeaveThePositionAfterThem)
{
    TempDir dir;
    // The length is given because a plain literal would end at the first NUL. The 13 bytes are the
    // name and its NUL (5), the tag (4) and four bytes that must stay unread. The two reads depend
    // on their order, as each starts where the last one stopped.
    BinaryFile file = BinaryFile::openRead(dir.write("p", std::string("name\0XTD\0rest", 13)));
    EXPECT_EQ(readCString(file).view(), "name");
    EXPECT_EQ(file.position(), 5);
    EXPECT_EQ(readTypeTag(file).view(), "DTX");
    EXPECT_EQ(file.position(), 9);
}
