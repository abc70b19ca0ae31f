#include "platform/binaryfile.h"
#include "platform/ioerror.h"
#include "preview/dtxdecoder.h"
#include "preview/fitting.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quarn;
using namespace quarn::test;

namespace {

constexpr std::uint32_t Untouched = 0xDEADBEEF;
constexpr std::int64_t Start = 100; // the texture's data starts here in the file

// Palette entry i: red i, green 255 - i, blue i / 2.
std::array<std::uint32_t, 256> testPalette()
{
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | i / 2;
    return palette;
}

// Byte 3 of a cell is never written, so it keeps the mark's.
std::uint32_t cellFor(std::uint8_t index)
{
    return (Untouched & 0xFF000000u) | index | std::uint32_t(255 - index) << 8 | std::uint32_t(index / 2) << 16;
}

std::string indicesFor(int width, int height)
{
    std::string indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices += static_cast<char>((x * 7 + y * 13) & 0xFF);
    return indices;
}

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto &column : picture->colorGrid)
            for (auto &cell : column)
                cell = Untouched;
    }

    // Decodes `texture` placed at Start in a file holding nothing after it.
    void decode(const std::string &texture)
    {
        const std::string path = dir.write("t.rez", std::string(Start, '\xEE') + texture);
        BinaryFile file = BinaryFile::openRead(path);
        file.seek(Start);
        decodeTexture(file, *picture);
        endPosition = file.position();
    }

    int decodeError(const std::string &texture)
    {
        try {
            decode(texture);
        } catch (const IoError &error) {
            return error.code();
        }
        return 0;
    }

    int changedCells() const
    {
        int changed = 0;
        for (const auto &column : picture->colorGrid)
            for (const auto cell : column)
                changed += cell != Untouched;
        return changed;
    }

    TempDir dir;
    std::unique_ptr<Picture> picture = std::make_unique<Picture>();
    std::int64_t endPosition = 0;
};

} // namespace

TEST_F(DecoderTest, EmptyPicturesReadThePaletteAndNoIndex)
{
    for (const auto &[w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
        decode(rezwriter::makeDtx(w, h, testPalette(), ""));
        EXPECT_EQ(picture->width, w);
        EXPECT_EQ(picture->height, h);
        EXPECT_EQ(endPosition, Start + 1068);
        EXPECT_EQ(changedCells(), 0);
    }
    // The palette must be there all the same.
    EXPECT_EQ(decodeError(rezwriter::makeDtx(0, 0, testPalette(), "").substr(0, 1067)), ReadBeyondEndOfFile);
}

TEST_F(DecoderTest, PixelsComeInRowOrderThroughThePalette)
{
    // 1 x 1: the data ends at byte 1068 and nothing after it is read.
    decode(rezwriter::makeDtx(1, 1, testPalette(), "\x2A"));
    EXPECT_EQ(endPosition, Start + 1069);
    EXPECT_EQ(picture->colorGrid[0][0], cellFor(0x2A));
    EXPECT_EQ(changedCells(), 1);

    // 2 x 2: a b on the top row, c d below.
    decode(rezwriter::makeDtx(2, 2, testPalette(), "\x01\x02\x03\x04"));
    EXPECT_EQ(picture->colorGrid[0][0], cellFor(1));
    EXPECT_EQ(picture->colorGrid[1][0], cellFor(2));
    EXPECT_EQ(picture->colorGrid[0][1], cellFor(3));
    EXPECT_EQ(picture->colorGrid[1][1], cellFor(4));

    // Byte 0 of a palette entry is not used; bytes 1..3 are red, green, blue.
    std::string texture = rezwriter::makeDtx(1, 1, testPalette(), "\x07");
    texture.replace(44 + 4 * 7, 4, std::string("\x09\xC8\x64\x32", 4));
    decode(texture);
    EXPECT_EQ(picture->colorGrid[0][0], (Untouched & 0xFF000000u) | 200u | 100u << 8 | 50u << 16);
}

TEST_F(DecoderTest, DimensionsAreUnsignedLittleEndian)
{
    std::string texture = rezwriter::makeDtx(0, 0, testPalette(), "");
    texture.replace(8, 4, std::string("\x00\x01\x01\x02", 4)); // 256 x 513
    texture += indicesFor(256, 513);
    decode(texture);
    EXPECT_EQ(picture->width, 256);
    EXPECT_EQ(picture->height, 513);
    EXPECT_EQ(picture->colorGrid[255][512], cellFor(static_cast<std::uint8_t>((255 * 7 + 512 * 13) & 0xFF)));
}

TEST_F(DecoderTest, FullGridAndSmallerPictureAfterALargerOne)
{
    decode(rezwriter::makeDtx(513, 513, testPalette(), indicesFor(513, 513)));
    EXPECT_EQ(changedCells(), 513 * 513);

    decode(rezwriter::makeDtx(16, 16, testPalette(), std::string(256, '\x10')));
    decode(rezwriter::makeDtx(8, 8, testPalette(), std::string(64, '\x08')));
    EXPECT_EQ(picture->width, 8);
    EXPECT_EQ(picture->colorGrid[7][7], cellFor(8));
    EXPECT_EQ(picture->colorGrid[8][0], cellFor(16));
    EXPECT_EQ(picture->colorGrid[15][15], cellFor(16));
}

TEST_F(DecoderTest, DataEndingEarlyLeavesWhatWasRead)
{
    const std::string full = rezwriter::makeDtx(4, 3, testPalette(), indicesFor(4, 3));
    // Inside the palette: dimensions stored, no cell changed.
    EXPECT_EQ(decodeError(full.substr(0, 500)), ReadBeyondEndOfFile);
    EXPECT_EQ(picture->width, 4);
    EXPECT_EQ(picture->height, 3);
    EXPECT_EQ(changedCells(), 0);

    // After k indices: the first k pixels in row order, then the error.
    for (const int k : {1, 5, 11}) {
        SetUp();
        EXPECT_EQ(decodeError(full.substr(0, 1068 + k)), ReadBeyondEndOfFile) << k;
        EXPECT_EQ(changedCells(), k);
        EXPECT_NE(picture->colorGrid[(k - 1) % 4][(k - 1) / 4], Untouched);
    }

    // Inside the dimensions: nothing stored.
    SetUp();
    picture->width = 77;
    EXPECT_EQ(decodeError(full.substr(0, 10)), ReadBeyondEndOfFile);
    EXPECT_EQ(picture->width, 77);
}

TEST_F(DecoderTest, OversizedTexturesShowTheirTopLeftCorner)
{
    // The grid is 513 x 513: what lies right of or below it is not shown.
    const struct {
        int width, height;
        int shownWidth, shownHeight;
    } cases[] = {{600, 40, 513, 40}, {40, 600, 40, 513}, {700, 520, 513, 513}, {514, 2, 513, 2}};
    for (const auto &c : cases) {
        SetUp();
        // Only the rows that are shown need to be in the file, and of the
        // last of them only its shown part.
        std::string texture = rezwriter::makeDtx(c.width, c.height, testPalette(), indicesFor(c.width, c.shownHeight));
        texture.resize(texture.size() - (c.width - c.shownWidth));
        decode(texture);
        EXPECT_EQ(picture->width, c.shownWidth) << c.width << " x " << c.height;
        EXPECT_EQ(picture->height, c.shownHeight) << c.width << " x " << c.height;
        EXPECT_EQ(changedCells(), c.shownWidth * c.shownHeight) << c.width << " x " << c.height;
        const int x = c.shownWidth - 1, y = c.shownHeight - 1;
        EXPECT_EQ(picture->colorGrid[x][y], cellFor(static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF)));
    }
    // A huge header over a short entry fails cleanly.
    std::string huge = rezwriter::makeDtx(0, 0, testPalette(), "abc");
    huge.replace(8, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    EXPECT_EQ(decodeError(huge), ReadBeyondEndOfFile);
    EXPECT_EQ(picture->width, 513);
}

TEST(FitToScreenTest, PullsTheWindowOntoA1024By768Screen)
{
    const struct {
        const char *name;
        int x, y, width, height;
        int left, top;
    } cases[] = {
        {"left edge", 60, 200, 100, 80, 0, 200},
        {"past the right edge", 1500, 200, 100, 80, 924, 200},
        {"right edge exactly on the screen's", 1024, 200, 100, 80, 924, 200},
        {"above the top", 500, -10, 100, 80, 400, 0},
        {"below the bottom", 500, 700, 100, 80, 400, 688},
        {"taller than the screen", 500, 100, 100, 800, 400, -32},
        {"wider than the screen", 500, 100, 1100, 80, -76, 100},
    };
    for (const auto &c : cases) {
        const WindowPlace place = fitToScreen(c.x, c.y, c.width, c.height, 1024, 768);
        EXPECT_EQ(place.left, c.left) << c.name;
        EXPECT_EQ(place.top, c.top) << c.name;
    }
}
