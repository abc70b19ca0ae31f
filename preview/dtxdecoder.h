#pragma once

#include <cstdint>
#include <functional>

namespace quarn {

class BinaryFile;

inline constexpr int GridSize = 513;

// The preview's picture. ColorGrid[x][y] is the pixel in column x, row y,
// as red | green << 8 | blue << 16 (byte 3 is always 0); a column's 513
// cells lie one after another. Made once, zero-filled, never reallocated.
struct Picture {
    std::int32_t PictureWidth = 0;
    std::int32_t PictureHeight = 0;
    std::uint32_t ColorGrid[GridSize][GridSize] = {};
};

// Decodes the DTX texture that starts at the file's position into
// `picture`, calling `resize` once with the picture's size before reading
// the palette. A texture wider or taller than the grid shows its top-left
// 513 x 513 pixels. Failures throw IoError, leaving what was decoded so far.
void DecodeTexture(BinaryFile &file, Picture &picture, const std::function<void(int, int)> &resize);

} // namespace quarn
