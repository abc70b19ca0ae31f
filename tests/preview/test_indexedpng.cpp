/*
 * Writes textures as indexed PNG files and reads them back with an outside tool, to show that the
 * palette and the index of each pixel survive, not just the colours seen. The pictures are built
 * as DTX bytes with a known palette, passed through the reader and the writer, and compared with
 * the indices they were built from. A picture that has no palette must be refused with nothing
 * left on disk.
 */
#include "preview/pngwriter.h"
#include "preview/textureimage.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::string_literals;

using namespace quarn;
using namespace quarn::test;

namespace {

// Palette entry i: red i, green 255 - i, blue i / 2: 256 distinct colours,
// so that ImageMagick's reading tells each pixel's index by its colour.
std::array<std::uint32_t, 256> distinctPalette()
{
    // Distinct colours matter: were two entries equal, a pixel with the wrong one of the two
    // indices would look right.
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | i / 2;
    return palette;
}

std::vector<std::uint32_t> asColourMap(const std::array<std::uint32_t, 256> &palette)
{
    return {palette.begin(), palette.end()};
}

} // namespace

TEST(IndexedPngTest, KeepsTheTexturesPaletteAndEveryPixelsIndex)
{
    TempDir dir;
    const struct {
        int width, height;
    } cases[] = {{3, 2}, {1, 1}, {600, 3}, {2, 300}};
    for (const auto &c : cases) {
        std::string indices;
        // Steps by 37 and shifts by one more every 7 pixels, so neighbours differ: the first
        // indices are 0, 37, 74, and pixel 7 has 259 + 1 = 260, which wraps to 4.
        for (int i = 0; i < c.width * c.height; ++i)
            indices += static_cast<char>((i * 37 + i / 7) & 0xFF);
        const std::string dtx = dir.write("t.dtx", rezwriter::makeDtx(c.width, c.height, distinctPalette(), indices));
        // To a file, and into memory.
        TextureReader texture = TextureReader::fromFile(dtx);
        writePng(texture, dir.file("file.png"), PngColours::Indexed);
        // Writing has already read the first reader's rows through, so the second encoding starts
        // from a fresh one.
        TextureReader again = TextureReader::fromFile(dtx);
        const std::vector<unsigned char> bytes = encodePng(again, PngColours::Indexed);
        rezwriter::writeFile(dir.file("memory.png"),
                             std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
        for (const char *png : {"file.png", "memory.png"}) {
            const IndexedPng read = readIndexedPng(dir, dir.file(png));
            EXPECT_EQ(read.type, "Palette") << png << ' ' << c.width << " x " << c.height;
            EXPECT_EQ(read.colourMap, asColourMap(distinctPalette())) << png;
            EXPECT_EQ(read.indices, indicesOf(indices)) << png << ' ' << c.width << " x " << c.height;
        }
    }
}

TEST(IndexedPngTest, EveryEntryIsKeptEvenOnesNoPixelUses)
{
    // Black everywhere but entry 255, which no pixel uses: an editor must
    // still find it, and at its place.
    std::array<std::uint32_t, 256> palette{};
    palette[255] = 0x123456;
    TempDir dir;
    // The `s` suffix keeps both zero bytes; as a plain literal the text would end at the first and
    // hold no index at all.
    TextureReader texture = TextureReader::fromFile(dir.write("t.dtx", rezwriter::makeDtx(2, 1, palette, "\0\0"s)));
    writePng(texture, dir.file("out.png"), PngColours::Indexed);
    const IndexedPng read = readIndexedPng(dir, dir.file("out.png"));
    // Must stop the test here if it fails, since the next lines index up to entry 255.
    ASSERT_EQ(read.colourMap.size(), 256u);
    EXPECT_EQ(read.colourMap[255], 0x123456u);
    EXPECT_EQ(read.colourMap[0], 0u);
}

TEST(IndexedPngTest, APictureWithoutAPaletteIsRefusedBeforeAnyFileIsMade)
{
    RgbImage image;
    image.width = 2;
    image.height = 1;
    // Two pixels of three bytes each, the same six bytes the RGB output is compared with at the
    // end.
    image.pixels = {1, 2, 3, 4, 5, 6};
    TempDir dir;
    const std::string message = "The picture has no palette to write an indexed PNG with";
    EXPECT_EQ(errorOf([&] { writePng(image, dir.file("out.png"), PngColours::Indexed); }), message);
    EXPECT_TRUE(filesUnder(dir.path()).empty());
    ImageRows rows(image);
    EXPECT_THROW(encodePng(rows, PngColours::Indexed), std::invalid_argument);
    // As RGB it is the picture.
    writePng(image, dir.file("out.png"), PngColours::Rgb);
    EXPECT_EQ(runTool(dir, "convert out.png -depth 8 rgb:-").out, "\1\2\3\4\5\6"s);
}
