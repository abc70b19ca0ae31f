#pragma once

#include "platform/binaryfile.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quarn {

class OpenArchive;
struct EntryRecord;

// A texture that cannot become a picture: its data ends before its
// pixels do, or it has no pixels at all.
class TextureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something that hands out a picture a row at a time, top row first, three
// bytes (red, green, blue) a pixel: a texture being read, or a picture in
// memory. Pictures are written from rows so that memory stays bounded
// whatever a texture's size.
class PictureRows {
public:
    // At most 256 colours, each red, green, blue.
    struct Palette {
        std::uint8_t rgb[256][3] = {};
    };

    virtual ~PictureRows() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Fills `rgb` with the next row: width() * 3 bytes.
    virtual void readRow(std::uint8_t *rgb) = 0;

    // The colours of a picture whose every pixel is one of them, or null.
    // Such a picture can be read as indices instead, a third of the bytes.
    virtual const Palette *palette() const { return nullptr; }
    // With a palette only: fills `indices` with the next row, width() bytes.
    virtual void readIndexRow(std::uint8_t *indices) { readRow(indices); }
};

// Reads a DTX texture row by row with exactly the preview's colours. Its
// header and palette are read and its size checked when it is opened:
// 1068 + width x height bytes must lie within both its recorded size and
// the file. Throws TextureError (no pixels, data too short) or IoError.
class TextureReader : public PictureRows {
public:
    // The texture whose data starts at `position` of `file`, at most `size`
    // bytes long; messages call what holds it `holder` ("the entry").
    TextureReader(BinaryFile file, std::int64_t position, std::int64_t size, const char *holder = "the entry");
    // The texture of an archive's entry.
    static TextureReader fromArchive(const OpenArchive &archive, const EntryRecord &entry);
    // A texture file of its own, as ripped.
    static TextureReader fromFile(const std::string &path);

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void readRow(std::uint8_t *rgb) override;
    const Palette *palette() const override { return &m_palette; }
    void readIndexRow(std::uint8_t *indices) override;

private:
    BinaryFile m_file;
    int m_width = 0;
    int m_height = 0;
    Palette m_palette;
};

} // namespace quarn
