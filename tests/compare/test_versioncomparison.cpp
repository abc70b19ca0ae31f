/*
 * Checks how compareVersions picks a kind of comparison for two archive entries and what it then
 * reports. SetUp writes one archive of pairs, tagged B for before and A for after; entry looks a
 * record up and compare runs the comparison on a pair. The kind in the result tells which of its
 * parts to read, so the tests check it before the pictures, lines or byte ranges. The last test
 * changes the archive behind the open handle and expects an error instead of a result.
 */
#include "archive/archivestack.h"
#include "compare/versioncomparison.h"
#include "platform/ioerror.h"
#include "tests/support/testsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Index 1 is red, index 3 the caller's colour and the rest black, so two textures made here can
// differ in their palettes at index 3 only.
std::string texture(std::uint16_t width, std::uint16_t height, std::uint32_t colour3, const std::string &pixels)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF0000;
    palette[3] = colour3;
    return rezwriter::makeDtx(width, height, palette, pixels);
}

// Pairs of versions in one archive, "before" and "after" of each name.
class VersionComparisonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two changes sit near the start and on the very last byte, so a comparison that stops
        // early or drops a short last block misses one.
        const std::string big(300000, '\0');
        std::string bigChanged = big;
        bigChanged[5] = 1;
        bigChanged[299999] = 1;
        // Strings with zero bytes are given their lengths, as a plain literal would end at the
        // first zero. "wide" has the pixel bytes of the first "pic" but another shape.
        const DirLayout layout{"",
                               {{"pic", "B", texture(2, 2, 0x00FF00, std::string("\x01\x01\x03\x00", 4))},
                                {"pic", "A", texture(2, 2, 0x0000FF, std::string("\x01\x03\x03\x00", 4))},
                                {"wide", "A", texture(4, 1, 0x00FF00, std::string("\x01\x01\x03\x00", 4))},
                                {"text", "B", "one\ntwo\nthree\n"},
                                {"text", "A", "one\n2\nthree\nfour\n"},
                                {"bin", "B", std::string("\x00\x01\x02\x03\x04\x05", 6)},
                                {"bin", "A", std::string("\x00\xFF\x02\x03\xFF\xFF\x06", 7)},
                                {"big", "B", big},
                                {"big", "A", bigChanged},
                                {"door", "B", wavbuilder::sound({}, std::string(400, '\x10'))},
                                {"door", "A", wavbuilder::sound({}, std::string(200, '\x10') + std::string(200, '\x20'))}},
                               {}};
        archive = openArchive(dir.write("pairs.rez", rezwriter::buildArchive(layout))).archive;
        ASSERT_TRUE(archive);
    }

    // The reference points into the tree of the open archive, so it is good only while that
    // archive is held. A name that isn't there throws, which fails the test at once.
    const EntryRecord &entry(const std::string &name, const char *tag) const
    {
        for (const EntryRecord &record : archive->tree().root().entries())
            if (record.name.view() == name && record.tagText() == tag)
                return record;
        throw std::logic_error("no " + name);
    }
    VersionComparison compare(const std::string &before, const std::string &after, const char *afterTag = "A") const
    {
        return *compareVersions(archive, entry(before, "B"), archive, entry(after, afterTag));
    }

    TempDir dir;
    ArchivePtr archive;
};

} // namespace

TEST_F(VersionComparisonTest, TwoTexturesAsPicturesTheirChangedPixelsAndColours)
{
    const VersionComparison pictures = compare("pic", "pic");
    ASSERT_EQ(pictures.kind, VersionComparison::Kind::Pictures) << pictures.note;
    EXPECT_TRUE(pictures.pictures.sameSize);
    EXPECT_EQ(pictures.pictures.pixels, 4);
    // The second pixel took another index; the third kept index 3, whose colour changed.
    EXPECT_EQ(pictures.pictures.differing, 2);
    // Indexes go from 1, 1, 3, 0 to 1, 3, 3, 0: red stays, red turns blue, green turns blue, black
    // stays.
    EXPECT_EQ(pictures.pictures.changed, (std::vector<std::uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(pictures.pictures.palette, (std::vector<PaletteChange>{{3, {0, 255, 0}, {0, 0, 255}}}));

    // Another size is still a comparison of pictures, with the after picture filled in.
    const VersionComparison sizes = compare("pic", "wide");
    ASSERT_EQ(sizes.kind, VersionComparison::Kind::Pictures);
    EXPECT_FALSE(sizes.pictures.sameSize);
    EXPECT_EQ(sizes.afterPicture.width, 4);
}

TEST_F(VersionComparisonTest, TwoTextsLineByLineAndOtherBytesByTheirRanges)
{
    const VersionComparison texts = compare("text", "text");
    ASSERT_EQ(texts.kind, VersionComparison::Kind::Texts) << texts.note;
    std::string kinds;
    // The kind is used as an index, which needs Same, Removed and Added to be 0, 1 and 2. The last
    // mark in the expected " -+ + " is the empty line behind the final line feed, kept in both
    // texts.
    for (const LineEdit &edit : texts.lines)
        kinds += " -+"[edit.kind];
    EXPECT_EQ(kinds, " -+ + ");

    const VersionComparison bytes = compare("bin", "bin");
    ASSERT_EQ(bytes.kind, VersionComparison::Kind::Bytes);
    // Byte 1 differs alone. Bytes 4 and 5 differ and byte 6 exists only in the longer version,
    // which extends the same range to three bytes.
    EXPECT_EQ(bytes.bytes.ranges, (std::vector<ByteRange>{{1, 1}, {4, 3}}));
    EXPECT_TRUE(bytes.note.empty());

    // Two sounds as sounds, with where their bytes differ.
    const VersionComparison sounds = compare("door", "door");
    ASSERT_EQ(sounds.kind, VersionComparison::Kind::Sounds) << sounds.note;
    // The sounds are equally long, so their 44-byte WAV headers agree; the samples part after the
    // first 200 bytes.
    EXPECT_EQ(sounds.bytes.ranges, (std::vector<ByteRange>{{44 + 200, 200}}));
    EXPECT_EQ(compare("door", "bin").kind, VersionComparison::Kind::Bytes);

    // A text against bytes, and a texture against a text: bytes.
    EXPECT_EQ(compare("text", "bin").kind, VersionComparison::Kind::Bytes);
    EXPECT_EQ(compare("pic", "text").kind, VersionComparison::Kind::Bytes);

    // Larger than a block: both ends found.
    EXPECT_EQ(compare("big", "big").bytes.ranges, (std::vector<ByteRange>{{5, 1}, {299999, 1}}));
}

TEST_F(VersionComparisonTest, AnArchiveChangedOnDiskIsTold)
{
    const EntryRecord before = entry("bin", "B");
    const EntryRecord after = entry("bin", "A");
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the comparison. They are appended, so both entries' own data is untouched: the
    // changed file alone must be enough for the error.
    std::ofstream(dir.file("pairs.rez"), std::ios::app) << "more";
    EXPECT_EQ(errorOf([&] { compareVersions(archive, before, archive, after); }), ArchiveChangedText);
}
