#include "preview/dtxdecoder.h"

#include "platform/binaryfile.h"

#include <algorithm>

namespace quarn {

void DecodeTexture(BinaryFile &file, Picture &picture, const std::function<void(int, int)> &resize)
{
    // Layout: 8 bytes of header, width and height as unsigned 16-bit, 32 more
    // bytes of header, 256 palette entries of (unused, red, green, blue),
    // then one palette index per pixel, top row first.
    file.skip(8);
    const int width = file.readUInt16();
    const int height = file.readUInt16();
    const int shownWidth = std::min(width, GridSize);
    const int shownHeight = std::min(height, GridSize);
    picture.PictureWidth = shownWidth;
    picture.PictureHeight = shownHeight;
    if (resize)
        resize(shownWidth, shownHeight);

    file.skip(32);
    std::uint8_t palette[256][4];
    file.read(palette, sizeof palette);

    for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < shownWidth; ++x) {
            const std::uint8_t *entry = palette[file.readByte()];
            std::uint32_t &cell = picture.ColorGrid[x][y];
            cell = (cell & 0xFF000000u) | entry[1] | std::uint32_t(entry[2]) << 8 | std::uint32_t(entry[3]) << 16;
        }
        if (width > shownWidth)
            file.skip(width - shownWidth);
    }
}

} // namespace quarn
