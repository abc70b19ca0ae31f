#include "preview/textureimage.h"

#include "archive/entryrecord.h"
#include "platform/endian.h"
#include "platform/binaryfile.h"
#include "preview/dtxformat.h"

#include <algorithm>

namespace quarn {

bool isDtxTexture(const EntryRecord &entry)
{
    return entry.isFile() && entry.typeTag.view() == "DTX";
}

RgbImage readTextureImage(const std::string &archivePath, const EntryRecord &entry)
{
    BinaryFile archive = BinaryFile::openRead(archivePath);
    archive.seek(entry.position);
    archive.skip(dtx::WidthOffset);
    unsigned char size[4];
    archive.read(size, sizeof size);
    RgbImage image;
    image.width = readUInt16LE(size);
    image.height = readUInt16LE(size + 2);
    if (image.width == 0 || image.height == 0)
        throw TextureError("The texture has no pixels (" + std::to_string(image.width) + " x "
                           + std::to_string(image.height) + ")");

    const std::int64_t pixelCount = std::int64_t(image.width) * image.height;
    const std::int64_t needed = dtx::PixelsOffset + pixelCount;
    const std::int64_t inArchive = archive.size() - entry.position;
    if (entry.size < needed || inArchive < needed)
        throw TextureError("The texture's data ends before its pixels do (" + std::to_string(image.width) + " x "
                           + std::to_string(image.height) + " pixels need " + std::to_string(needed) + " bytes, "
                           + (entry.size < needed ? "the entry has " + std::to_string(entry.size)
                                                  : "the archive holds " + std::to_string(inArchive))
                           + ")");

    archive.skip(dtx::PaletteOffset - dtx::HeightOffset - 2);
    std::uint8_t palette[dtx::PaletteEntries][dtx::PaletteEntryBytes];
    archive.read(palette, sizeof palette);

    image.pixels.resize(static_cast<std::size_t>(pixelCount) * 3);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width));
    std::uint8_t *out = image.pixels.data();
    for (int y = 0; y < image.height; ++y) {
        archive.read(row.data(), row.size());
        for (const std::uint8_t index : row) {
            *out++ = palette[index][dtx::PaletteRed];
            *out++ = palette[index][dtx::PaletteGreen];
            *out++ = palette[index][dtx::PaletteBlue];
        }
    }
    archive.close();
    return image;
}

} // namespace quarn
