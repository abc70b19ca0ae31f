#pragma once

#include <cstdint>
#include <string>

namespace quarn {

class BinaryFile;
class OpenArchive;

inline constexpr int GridSize = 513;

// The preview's picture. colorGrid[x][y] is the pixel in column x, row y,
// as red | green << 8 | blue << 16 (byte 3 is always 0); a column's 513
// cells lie one after another. Made once, zero-filled, never reallocated.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t colorGrid[GridSize][GridSize] = {};
};

// Decodes the DTX texture that starts at the file's position into
// `picture`. The picture's size is stored before the palette is read, and
// each pixel before the next index byte is read, so a failure (IoError)
// leaves exactly what was decoded so far. A texture wider or taller than
// the grid keeps its top-left 513 x 513 pixels.
void decodeTexture(BinaryFile &file, Picture &picture);

// Opens the archive for reading, moves to `position` and decodes the
// texture there into `picture`. The archive is closed on every path out.
void readTexture(const OpenArchive &archive, std::int64_t position, Picture &picture);

} // namespace quarn
