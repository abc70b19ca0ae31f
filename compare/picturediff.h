#pragma once

#include "preview/textureimage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quarn {

// The largest picture a comparison decodes: the two cost three bytes a
// pixel each, and a mark a pixel.
inline constexpr std::int64_t CompareMaxPixels = 4096 * 4096;

// A colour of a palette that two versions of a texture hold differently.
struct PaletteChange {
    int index = 0;
    std::array<std::uint8_t, 3> before{};
    std::array<std::uint8_t, 3> after{};
    friend bool operator==(const PaletteChange &, const PaletteChange &) = default;
};

// Two pictures compared pixel by pixel where they are of one size.
struct PictureDiff {
    bool sameSize = false;
    std::int64_t pixels = 0;    // of each, where they are of one size
    std::int64_t differing = 0; // whose colours differ
    std::vector<std::uint8_t> changed; // 1 for each differing pixel, rows top first; empty unless sameSize
    std::vector<PaletteChange> palette; // in index order
};

// `before` against `after`, their palettes too where both have one.
PictureDiff diffPictures(const RgbImage &before, const RgbImage &after, const PictureRows::Palette *beforePalette,
                         const PictureRows::Palette *afterPalette);

} // namespace quarn
