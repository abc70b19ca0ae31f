#pragma once

#include "preview/texturereader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

class OpenArchive;
struct EntryRecord;

// Whether an entry is a DTX texture that can become a picture: a file
// entry tagged exactly "DTX".
bool isDtxTexture(const EntryRecord &entry);

// A whole picture in memory, top row first, three bytes (red, green, blue)
// a pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The rows of a picture in memory, for writing it out.
class ImageRows : public PictureRows {
public:
    explicit ImageRows(const RgbImage &image)
        : m_image(image)
    {
    }
    int width() const override { return m_image.width; }
    int height() const override { return m_image.height; }
    void readRow(std::uint8_t *rgb) override;

private:
    const RgbImage &m_image;
    int m_next = 0;
};

// Reads every row of `rows` into memory.
RgbImage readWhole(PictureRows &rows);

// Decodes the DTX texture of `entry` at its full size into memory. For
// pictures of a size people look at; write large ones out row by row.
RgbImage readTextureImage(const OpenArchive &archive, const EntryRecord &entry);

} // namespace quarn
