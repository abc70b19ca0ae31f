/*
 * Checks the way from a DTX texture inside an archive to a PNG on disk, and the shrinking of
 * pictures to a given size. The fixture writes a texture behind 100 filler bytes and describes it
 * with an entry record, so a test can make the recorded size and the bytes really there disagree.
 * Finished PNGs are read back with ImageMagick, which makes the check independent of the writer.
 * The failure tests compare whole message texts and look at what is left in the folder. The scaler
 * test works in memory alone.
 */
#include "platform/ioerror.h"
#include "preview/picturescaler.h"
#include "preview/pngwriter.h"
#include "preview/textureimage.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;

namespace {

// Palette entry i: red i, green 255 - i, blue i / 2, so every index has a
// colour of its own.
std::array<std::uint32_t, 256> testPalette()
{
    std::array<std::uint32_t, 256> palette{};
    // Entry 200, for example, is 200 << 16 | 55 << 8 | 100 = 0xC83764.
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | i / 2;
    return palette;
}

std::string expectedRgb(const std::string &indices)
{
    std::string rgb;
    for (const char c : indices) {
        // The unsigned cast matters for indices from 0x80 up: where char is signed, 0xC8 would be
        // -56 and half of it would give a blue of 0xE4 instead of 0x64.
        const auto i = static_cast<unsigned char>(c);
        rgb += static_cast<char>(i);
        rgb += static_cast<char>(255 - i);
        rgb += static_cast<char>(i / 2);
    }
    return rgb;
}

class TextureImageTest : public ::testing::Test {
protected:
    // An archive-like file: some bytes, then the texture; returns its entry.
    EntryRecord place(const std::string &texture, std::int32_t recordedSize = -1)
    {
        // Each call writes t.rez anew. The filler's length must stay equal to the position 100 in
        // the record below.
        path = dir.write("t.rez", std::string(100, '\xEE') + texture);
        return makeEntry("t", "DTX", 100, recordedSize < 0 ? static_cast<std::int32_t>(texture.size()) : recordedSize);
    }

    // What a real PNG reader makes of the file: its size and RGB bytes.
    std::pair<std::string, std::string> readBack(const std::string &png)
    {
        // The output format "rgb:-" with a depth of 8 puts bare red, green, blue bytes on standard
        // output, without a header, so it compares directly with expectedRgb().
        const ToolRun size = runTool(dir, "identify -format '%w x %h' " + shellQuoted(png));
        const ToolRun rgb = runTool(dir, "convert " + shellQuoted(png) + " -depth 8 rgb:-");
        EXPECT_EQ(rgb.status, 0) << rgb.err;
        return {size.out, rgb.out};
    }

    TempDir dir;
    std::string path;
};

} // namespace

TEST_F(TextureImageTest, PngHoldsEveryPixelInThePreviewsColours)
{
    // 600 columns and 520 rows are more than the preview's grid of 513 x 513 can hold, so a
    // picture cut down to that grid would fail here.
    const struct {
        int width, height;
    } cases[] = {{3, 2}, {1, 1}, {600, 3}, {2, 520}};
    for (const auto &c : cases) {
        // The i / 7 term keeps the indices from simply repeating after 256 pixels. Pixel 10 gets
        // (370 + 1) & 0xFF = 115.
        std::string indices;
        for (int i = 0; i < c.width * c.height; ++i)
            indices += static_cast<char>((i * 37 + i / 7) & 0xFF);
        const EntryRecord entry = place(rezwriter::makeDtx(c.width, c.height, testPalette(), indices));
        TextureReader texture = TextureReader::fromArchive(*archiveOver(path), entry);
        EXPECT_EQ(texture.width(), c.width);
        EXPECT_EQ(texture.height(), c.height);
        const std::string png = dir.file("out.png");
        writePng(texture, png);
        const auto [size, rgb] = readBack(png);
        EXPECT_EQ(size, std::to_string(c.width) + " x " + std::to_string(c.height));
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both operands on a failure:
        // 5400 raw bytes each for 600 x 3.
        EXPECT_TRUE(rgb == expectedRgb(indices)) << c.width << " x " << c.height;
    }
    // Nothing but the picture is left in the folder.
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{dir.file("out.png"), dir.file("t.rez")}));
}

TEST_F(TextureImageTest, TexturesThatCannotBePicturesSayWhy)
{
    std::string huge = rezwriter::makeDtx(0, 0, testPalette(), "");
    // Bytes 8 to 11 hold width and height, 16 bits each. 65535 * 65535 + 1068 = 4294837293 is
    // beyond a signed 32-bit number, so the size needed has to be worked out in something wider.
    huge.replace(8, 4, std::string("\xFF\xFF\xFF\xFF", 4)); // 65535 x 65535 on 1068 bytes
    // The entry's size and the archive's end are two separate limits. With 1070 recorded for 1084
    // bytes the entry is what falls short; with 1084 recorded but 10 indices written, the archive
    // ends 1068 + 10 = 1078 bytes after the entry's start.
    const struct {
        const char *name;
        std::string texture;
        std::int32_t recordedSize;
        const char *error;
    } cases[] = {
        {"65535 x 65535 on a short entry", huge, -1,
         "The texture's data ends before its pixels do (65535 x 65535 pixels need 4294837293 bytes, the entry has 1068)"},
        {"entry shorter than its pixels", rezwriter::makeDtx(4, 4, testPalette(), std::string(16, 'a')), 1070,
         "The texture's data ends before its pixels do (4 x 4 pixels need 1084 bytes, the entry has 1070)"},
        {"archive shorter than the entry says", rezwriter::makeDtx(4, 4, testPalette(), std::string(10, 'a')), 1084,
         "The texture's data ends before its pixels do (4 x 4 pixels need 1084 bytes, the archive holds 1078)"},
        {"0 x 0", rezwriter::makeDtx(0, 0, testPalette(), ""), -1, "The texture has no pixels (0 x 0)"},
        {"5 x 0", rezwriter::makeDtx(5, 0, testPalette(), ""), -1, "The texture has no pixels (5 x 0)"},
        {"cut inside its size", std::string(10, '\0'), -1, "Read beyond end of file"},
    };
    for (const auto &c : cases) {
        const EntryRecord entry = place(c.texture, c.recordedSize);
        EXPECT_EQ(errorOf([&] { readTextureImage(*archiveOver(path), entry); }), c.error) << c.name;
    }
    // The archive has to be opened before its file is removed. The failure then comes from an
    // archive that was there and has gone since, which has a message of its own.
    const auto read = archiveOver(path);
    std::filesystem::remove(path);
    EXPECT_EQ(errorOf([&] { readTextureImage(*read, makeEntry("t", "DTX", 0, 2000)); }), ArchiveChangedText);
}

TEST_F(TextureImageTest, LinksAreReplacedNeverWrittenThrough)
{
    RgbImage image;
    image.width = image.height = 2;
    // Three bytes a pixel: 2 x 2 x 3 = 12. The buffer's length has to agree with width and height.
    image.pixels.assign(12, 0x80);
    const std::string victim = dir.write("victim", "precious");
    // At the picture's name, and at the name a temporary file once had.
    const std::string links[] = {dir.file("out.png"), dir.file(".quarnrip-" + std::to_string(::getpid()) + ".png.part")};
    // Both links lead to the same victim, so its contents tell of a write through either of them.
    for (const std::string &link : links)
        std::filesystem::create_symlink(victim, link);
    writePng(image, dir.file("out.png"));
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("out.png")));
    EXPECT_EQ(readBack(dir.file("out.png")).first, "2 x 2");
}

TEST_F(TextureImageTest, AFailedWriteLeavesNoFileBehind)
{
    RgbImage image;
    image.width = image.height = 2;
    image.pixels.assign(12, 0x80);
    // A plain file stands where the picture's folder should be, so the write fails before there is
    // a place for any output.
    rezwriter::writeFile(dir.file("plain"), "a file, not a folder");
    EXPECT_EQ(errorOf([&] { writePng(image, dir.file("plain/out.png")); }), "Invalid filename");
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{dir.file("plain")}));
}

TEST(PictureScalerTest, ShrinksByAveragingTheAreaEachPixelCovers)
{
    auto image = [](int width, int height, std::vector<std::uint8_t> greys) {
        RgbImage made;
        made.width = width;
        made.height = height;
        for (const std::uint8_t grey : greys)
            made.pixels.insert(made.pixels.end(), {grey, grey, grey});
        return made;
    };
    // One channel is enough, since image() gives a pixel the same value three times.
    auto greysOf = [](const RgbImage &made) {
        std::vector<int> greys;
        for (std::size_t i = 0; i < made.pixels.size(); i += 3)
            greys.push_back(made.pixels[i]);
        return greys;
    };
    // The size bounds the longer side and the other follows: 4 x 2 into 2 becomes 2 x 1. Its first
    // pixel averages 0, 100, 20 and 80 to 50, its second 200, 40, 60 and 0 to 75. A picture
    // already within the bound is not enlarged.
    const struct {
        const char *name;
        RgbImage picture;
        int size;
        int width, height;
        std::vector<int> greys;
    } cases[] = {
        {"halves: 2 x 2 blocks", image(4, 2, {0, 100, 200, 40, 20, 80, 60, 0}), 2, 2, 1, {50, 75}},
        {"thirds to halves: a pixel shared between two",
         image(3, 1, {0, 90, 180}), 2, 2, 1, {30, 150}}, // (0 + 90/2) / 1.5, (90/2 + 180) / 1.5
        {"aspect kept, tall", image(2, 8, std::vector<std::uint8_t>(16, 77)), 4, 1, 4, {77, 77, 77, 77}},
        {"small enough already: as it is", image(2, 1, {5, 250}), 96, 2, 1, {5, 250}},
    };
    for (const auto &c : cases) {
        ImageRows rows(c.picture);
        const RgbImage scaled = scaledToFit(rows, c.size);
        EXPECT_EQ(scaled.width, c.width) << c.name;
        EXPECT_EQ(scaled.height, c.height) << c.name;
        EXPECT_EQ(greysOf(scaled), c.greys) << c.name;
    }
}
