#pragma once

#include "platform/binaryfile.h"
#include "preview/texturereader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

class OpenArchive;
struct EntryRecord;

// Whether an entry is a PCX picture: a file entry tagged exactly "PCX".
bool isPcxPicture(const EntryRecord &entry);

// Reads a PCX picture row by row: 8 bits in one plane with the 256 colours
// at its end (read as indices, with palette()), or 8 bits in each of three
// planes (red, green, blue; no palette). Its header, and the palette, are
// read when it is opened; rows are decoded one at a time as they are asked
// for, so memory stays at a row whatever size the header claims, and data
// too short for the rows it claims (even at the longest runs) is refused at
// once. Throws TextureError, with a sentence on what is wrong, or IoError.
class PcxReader : public PictureRows {
public:
    // The picture whose data starts at `position` of `file` and is `size`
    // bytes long; messages call what holds it `holder` ("the entry").
    PcxReader(BinaryFile file, std::int64_t position, std::int64_t size, const char *holder = "the entry");
    // The picture whose bytes are `bytes`.
    explicit PcxReader(std::vector<std::uint8_t> bytes);
    // The picture of an archive's entry.
    static PcxReader fromArchive(const OpenArchive &archive, const EntryRecord &entry);
    // A picture file of its own.
    static PcxReader fromFile(const std::string &path);

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    // Throws TextureError where the data ends before the row does.
    void readRow(std::uint8_t *rgb) override;
    const Palette *palette() const override { return m_planes == 1 ? &m_palette : nullptr; }
    void readIndexRow(std::uint8_t *indices) override;

private:
    void readHeader(const std::uint8_t *header, std::int64_t size, const char *holder);
    void readPalette(const std::uint8_t *trailer);
    void decodeLine();
    std::uint8_t nextByte();

    BinaryFile m_file;              // empty for a picture in memory
    std::vector<std::uint8_t> m_bytes; // the picture in memory
    std::size_t m_next = 0;         // in m_bytes
    std::int64_t m_unread = 0;      // encoded bytes left before the palette or the end
    int m_width = 0;
    int m_height = 0;
    int m_planes = 0;
    int m_bytesPerLine = 0;
    int m_row = 0;                  // rows decoded so far
    std::vector<std::uint8_t> m_line; // one decoded row, its planes one after another
    std::uint8_t m_runValue = 0;    // a run may go on into the next row
    std::size_t m_runLeft = 0;
    Palette m_palette;
};

} // namespace quarn
