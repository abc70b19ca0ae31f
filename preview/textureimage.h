#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarn {

struct EntryRecord;

// A texture that cannot become a picture: its data ends before its
// pixels do, or it has no pixels at all.
class TextureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether an entry is a DTX texture that can become a picture: a file
// entry tagged exactly "DTX".
bool isDtxTexture(const EntryRecord &entry);

// A whole picture, top row first, three bytes (red, green, blue) a pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes the DTX texture of `entry` at its full size (up to 65535 x 65535)
// with exactly the preview's colours. Its recorded size and the archive's
// length are checked against 1068 + width x height before anything is
// allocated. Throws TextureError, or IoError when the archive cannot be read.
RgbImage readTextureImage(const std::string &archivePath, const EntryRecord &entry);

} // namespace quarn
