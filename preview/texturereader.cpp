/*
 * Reads a DTX texture from top to bottom without holding more than its palette and the row in
 * hand. The constructor checks the size against the data and leaves the file at the first pixel;
 * from then on readRow and readIndexRow each take the next m_width bytes from that one position,
 * so rows come once, in order, and nothing may move the file in between.
 */
#include "preview/texturereader.h"

#include "archive/openarchive.h"
#include "archive/entryrecord.h"
#include "platform/endian.h"
#include "preview/dtxformat.h"

#include <vector>

namespace quarn {

TextureReader::TextureReader(BinaryFile file, std::int64_t position, std::int64_t size, const char *holder)
    : m_file(std::move(file))
{
    m_file.seek(position);
    m_file.skip(dtx::WidthOffset);
    unsigned char header[4];
    m_file.read(header, sizeof header);
    m_width = readUInt16LE(header);
    m_height = readUInt16LE(header + 2);
    // Tested apart from the length: with a zero side only the 1068 bytes before the pixels would
    // be needed, and the check below could pass.
    if (m_width == 0 || m_height == 0)
        throw TextureError("The texture has no pixels (" + std::to_string(m_width) + " x " + std::to_string(m_height)
                           + ")");

    // Every pixel must be there before anything is decoded: the rows are
    // written out as they come, so a short texture found later would leave
    // half a picture.
    const std::int64_t needed = dtx::PixelsOffset + std::int64_t(m_width) * m_height;
    const std::int64_t inFile = m_file.size() - position;
    // A 256 x 128 texture needs 1068 + 32768 = 33836 bytes. Both limits count, since an entry's
    // recorded size may reach past the end of the archive.
    if (size < needed || inFile < needed)
        throw TextureError("The texture's data ends before its pixels do (" + std::to_string(m_width) + " x "
                           + std::to_string(m_height) + " pixels need " + std::to_string(needed) + " bytes, "
                           + (size < needed ? std::string(holder) + " has " + std::to_string(size)
                                            : "the archive holds " + std::to_string(inFile))
                           + ")");

    m_file.skip(dtx::PaletteOffset - dtx::HeightOffset - 2);
    std::uint8_t palette[dtx::PaletteEntries][dtx::PaletteEntryBytes];
    m_file.read(palette, sizeof palette);
    for (std::size_t i = 0; i < dtx::PaletteEntries; ++i) {
        m_palette.rgb[i][0] = palette[i][dtx::PaletteRed];
        m_palette.rgb[i][1] = palette[i][dtx::PaletteGreen];
        m_palette.rgb[i][2] = palette[i][dtx::PaletteBlue];
    }
}

TextureReader TextureReader::fromArchive(const OpenArchive &archive, const EntryRecord &entry)
{
    return TextureReader(archive.reader(), entry.position, entry.size);
}

TextureReader TextureReader::fromFile(const std::string &path)
{
    BinaryFile file = BinaryFile::openRead(path);
    // Taken before the call, because arguments are evaluated in no fixed order and the file might
    // already have been moved from.
    const std::int64_t size = file.size();
    return TextureReader(std::move(file), 0, size, "the file");
}

void TextureReader::readRow(std::uint8_t *rgb)
{
    // The indices land in the last third of the row, so that expanding them
    // from the left never overwrites one not yet read.
    std::uint8_t *indices = rgb + 2 * static_cast<std::size_t>(m_width);
    m_file.read(indices, static_cast<std::size_t>(m_width));
    for (int x = 0; x < m_width; ++x) {
        // The last pixel overwrites its own index, so the colour is looked up before the first
        // write: at width 4 the indices are bytes 8 to 11, and pixel 3 fills bytes 9 to 11.
        const std::uint8_t *colour = m_palette.rgb[indices[x]];
        rgb[0] = colour[0];
        rgb[1] = colour[1];
        rgb[2] = colour[2];
        rgb += 3;
    }
}

void TextureReader::readIndexRow(std::uint8_t *indices)
{
    m_file.read(indices, static_cast<std::size_t>(m_width));
}

} // namespace quarn
