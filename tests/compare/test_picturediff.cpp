/*
 * Holds diffPictures to a plain pixel-by-pixel comparison on small random pictures, then checks
 * its palette list and its size check on hand-made ones. Pictures are packed RGB bytes from
 * picture, and palettes are passed apart from them, so either can change without the other.
 */
#include "compare/picturediff.h"

#include <gtest/gtest.h>

#include <random>

using namespace quarn;

namespace {

// Rows follow each other without padding, so pixel i starts at byte i * 3.
RgbImage picture(int width, int height, std::uint8_t fill)
{
    return RgbImage{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), fill)};
}

} // namespace

TEST(PictureDiffTest, MarksAndCountsTheDifferingPixelsAgainstBruteForce)
{
    std::mt19937 random(3);
    for (int round = 0; round < 50; ++round) {
        const int width = 1 + random() % 9;
        const int height = 1 + random() % 9;
        RgbImage before = picture(width, height, 0);
        for (std::uint8_t &byte : before.pixels)
            byte = static_cast<std::uint8_t>(random() % 4);
        RgbImage after = before;
        // Flipping the same byte twice restores it, and two flips may hit one pixel, so the
        // expected count is taken from the bytes below and not from the number of flips.
        for (int flips = random() % 10; flips > 0; --flips)
            after.pixels[random() % after.pixels.size()] ^= 1;
        const PictureDiff diff = diffPictures(before, after, nullptr, nullptr);
        ASSERT_TRUE(diff.sameSize);
        EXPECT_EQ(diff.pixels, width * height);
        std::int64_t differing = 0;
        for (int i = 0; i < width * height; ++i) {
            const bool differs = before.pixels[i * 3] != after.pixels[i * 3] || before.pixels[i * 3 + 1] != after.pixels[i * 3 + 1]
                                 || before.pixels[i * 3 + 2] != after.pixels[i * 3 + 2];
            differing += differs;
            EXPECT_EQ(diff.changed[i], differs ? 1 : 0) << "round " << round << " pixel " << i;
        }
        EXPECT_EQ(diff.differing, differing);
        EXPECT_TRUE(diff.palette.empty());
    }
}

TEST(PictureDiffTest, ListsPaletteChangesAndTellsOtherSizes)
{
    PictureRows::Palette before;
    PictureRows::Palette after;
    // Index 200 changes in two channels but is listed once, with its whole colour before and
    // after. The pixels are equal, so a palette change alone must not count as a differing pixel.
    after.rgb[3][0] = 255;
    after.rgb[200][1] = 10;
    after.rgb[200][2] = 20;
    const PictureDiff same = diffPictures(picture(2, 2, 0), picture(2, 2, 0), &before, &after);
    EXPECT_EQ(same.palette, (std::vector<PaletteChange>{{3, {0, 0, 0}, {255, 0, 0}}, {200, {0, 0, 0}, {0, 10, 20}}}));
    EXPECT_EQ(same.differing, 0);

    // Both pictures have four pixels, so only comparing width and height can tell them apart.
    const PictureDiff other = diffPictures(picture(2, 2, 0), picture(4, 1, 0), &before, &before);
    EXPECT_FALSE(other.sameSize);
    EXPECT_TRUE(other.changed.empty());
    EXPECT_EQ(other.differing, 0);
    EXPECT_TRUE(other.palette.empty());
    // One palette alone: none listed.
    EXPECT_TRUE(diffPictures(picture(1, 1, 0), picture(1, 1, 0), &before, nullptr).palette.empty());
}
