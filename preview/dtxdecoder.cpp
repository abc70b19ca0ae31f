/*
 * Turns a palette-indexed DTX texture into the column-major grid that the preview paints.
 * readTexture seeks a reader of the archive to the texture and passes it to decodeTexture, which
 * only moves forward: size, palette, then one index byte per pixel.
 */
#include "preview/dtxdecoder.h"

#include "platform/endian.h"
#include "archive/openarchive.h"
#include "platform/binaryfile.h"
#include "preview/dtxformat.h"

#include <algorithm>

namespace quarn {

void decodeTexture(BinaryFile &file, Picture &picture)
{
    file.skip(dtx::WidthOffset);
    unsigned char size[4];
    file.read(size, sizeof size);
    const int width = readUInt16LE(size);
    const int height = readUInt16LE(size + 2);
    const int shownWidth = std::min(width, GridSize);
    const int shownHeight = std::min(height, GridSize);
    picture.width = shownWidth;
    picture.height = shownHeight;

    // The four size bytes end at offset 12, so 44 - 10 - 2 = 32 bytes still lie before the
    // palette.
    file.skip(dtx::PaletteOffset - dtx::HeightOffset - 2);
    std::uint8_t palette[dtx::PaletteEntries][dtx::PaletteEntryBytes];
    file.read(palette, sizeof palette);

    for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < shownWidth; ++x) {
            const std::uint8_t *entry = palette[file.readByte()];
            std::uint32_t &cell = picture.colorGrid[x][y];
            cell = (cell & 0xFF000000u) | entry[dtx::PaletteRed] | std::uint32_t(entry[dtx::PaletteGreen]) << 8
                   | std::uint32_t(entry[dtx::PaletteBlue]) << 16;
        }
        // Rows are stored at full width: of 600 indices 513 are shown and 87 skipped, or the next
        // row would start inside this one.
        if (width > shownWidth)
            file.skip(width - shownWidth);
    }
}

void readTexture(const OpenArchive &archive, std::int64_t position, Picture &picture)
{
    BinaryFile file = archive.reader();
    file.seek(position);
    decodeTexture(file, picture);
    file.close();
}

} // namespace quarn
