/*
 * Turns a PCX picture, held in a range of a file or in memory, into rows of RGB or palette
 * indices. Both constructors check the length, let readHeader() set the dimensions and size the
 * line buffer, and load the palette if there is one plane. Each row request then runs
 * decodeLine(), which pulls encoded bytes through nextByte() into m_line, and readRow() or
 * readIndexRow() copies the visible pixels out. The read position, m_unread and any unfinished run
 * carry over between calls, so rows come once, in stored order.
 */
#include "preview/pcxreader.h"

#include "archive/entryrecord.h"
#include "archive/openarchive.h"
#include "platform/endian.h"
#include "preview/pcxformat.h"

#include <algorithm>
#include <cstdio>

namespace quarn {

namespace {

std::string hexByte(std::uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

} // namespace

bool isPcxPicture(const EntryRecord &entry)
{
    return entry.isFile() && entry.typeTag.view() == "PCX";
}

PcxReader::PcxReader(BinaryFile file, std::int64_t position, std::int64_t size, const char *holder)
    : m_file(std::move(file))
{
    // Compared as signed, so a negative size is refused here too and reported as 0 bytes.
    if (size < std::int64_t(pcx::HeaderBytes))
        throw TextureError("The PCX picture is too short for its header (" + std::string(holder) + " has "
                           + std::to_string(std::max<std::int64_t>(size, 0)) + " bytes, a header "
                           + std::to_string(pcx::HeaderBytes) + ")");
    // The palette is found from the end, so the end must be where it says.
    const std::int64_t inFile = m_file.size() - position;
    // A position beyond the file's end makes inFile negative, which also fails here.
    if (inFile < size)
        throw TextureError("The PCX picture's data ends before " + std::string(holder) + " does (it has "
                           + std::to_string(size) + " bytes, the archive holds " + std::to_string(inFile) + ")");
    std::uint8_t header[pcx::HeaderBytes];
    m_file.seek(position);
    m_file.read(header, sizeof header);
    readHeader(header, size, holder);
    // nextByte() reads on from the file's current position, so that must still be just past the
    // header once the palette is loaded.
    if (m_planes == 1) {
        std::uint8_t trailer[pcx::PaletteTrailerBytes];
        m_file.readAt(position + size - std::int64_t(sizeof trailer), trailer, sizeof trailer);
        readPalette(trailer);
    }
}

PcxReader::PcxReader(std::vector<std::uint8_t> bytes)
    : m_bytes(std::move(bytes))
{
    const auto size = static_cast<std::int64_t>(m_bytes.size());
    if (m_bytes.size() < pcx::HeaderBytes)
        throw TextureError("The PCX picture is too short for its header (the data has " + std::to_string(size)
                           + " bytes, a header " + std::to_string(pcx::HeaderBytes) + ")");
    readHeader(m_bytes.data(), size, "the data");
    // readHeader() has already refused one-plane data under 128 + 769 = 897 bytes, so this pointer
    // cannot fall before the end of the header.
    if (m_planes == 1)
        readPalette(m_bytes.data() + m_bytes.size() - pcx::PaletteTrailerBytes);
    m_next = pcx::HeaderBytes;
}

PcxReader PcxReader::fromArchive(const OpenArchive &archive, const EntryRecord &entry)
{
    return PcxReader(archive.reader(), entry.position, entry.size);
}

PcxReader PcxReader::fromFile(const std::string &path)
{
    BinaryFile file = BinaryFile::openRead(path);
    // Taken before the call, since the file is moved from within the argument list.
    const std::int64_t size = file.size();
    return PcxReader(std::move(file), 0, size, "the file");
}

void PcxReader::readHeader(const std::uint8_t *header, std::int64_t size, const char *holder)
{
    if (header[pcx::ManufacturerOffset] != pcx::Manufacturer)
        throw TextureError("That is not a PCX picture (its first byte is " + hexByte(header[pcx::ManufacturerOffset])
                           + ", not " + hexByte(pcx::Manufacturer) + ")");
    if (header[pcx::EncodingOffset] != pcx::RunLengthEncoding)
        throw TextureError("The PCX picture is not run-length encoded (encoding "
                           + std::to_string(header[pcx::EncodingOffset]) + "), which cannot be read");
    const int bits = header[pcx::BitsPerPixelOffset];
    m_planes = header[pcx::PlanesOffset];
    if (bits != 8 || (m_planes != 1 && m_planes != 3))
        throw TextureError("The PCX picture has " + std::to_string(bits) + " bits a pixel in "
                           + std::to_string(m_planes)
                           + " planes; only 8 bits in 1 plane (256 colours) or in 3 (RGB) can be read");
    const int xMin = readUInt16LE(header + pcx::XMinOffset);
    const int yMin = readUInt16LE(header + pcx::YMinOffset);
    const int xMax = readUInt16LE(header + pcx::XMaxOffset);
    const int yMax = readUInt16LE(header + pcx::YMaxOffset);
    if (xMax < xMin || yMax < yMin)
        throw TextureError("The PCX picture has no pixels (its corners are " + std::to_string(xMin) + ","
                           + std::to_string(yMin) + " and " + std::to_string(xMax) + "," + std::to_string(yMax)
                           + ")");
    // The corners are inclusive: 0 and 639 give 640 pixels.
    m_width = xMax - xMin + 1;
    m_height = yMax - yMin + 1;
    m_bytesPerLine = readUInt16LE(header + pcx::BytesPerLineOffset);
    // Rows may be padded beyond the width but not shorter, or readRow() would run past a plane's
    // end.
    if (m_bytesPerLine < m_width)
        throw TextureError("The PCX picture's rows hold " + std::to_string(m_bytesPerLine)
                           + " bytes a plane, fewer than its " + std::to_string(m_width) + " pixels");

    const std::int64_t trailer = m_planes == 1 ? std::int64_t(pcx::PaletteTrailerBytes) : 0;
    if (size - std::int64_t(pcx::HeaderBytes) < trailer)
        throw TextureError("The PCX picture has no 256-colour palette at its end (" + std::string(holder) + " has "
                           + std::to_string(size) + " bytes)");
    // Stops short of the palette, so its bytes are never decoded as pixels.
    m_unread = size - std::int64_t(pcx::HeaderBytes) - trailer;
    // Runs of 63 in two bytes are the most the data can hold: a header that
    // claims more rows than that is refused before any row is decoded, so
    // the time spent stays bounded by the data's size.
    const std::int64_t decoded = std::int64_t(m_bytesPerLine) * m_planes * m_height;
    // For 320 x 200 in one plane of 320 bytes a line, 64000 decoded bytes round up to 1016 runs,
    // or 2032 bytes. The product is 64-bit because three planes at the largest dimensions exceed
    // an int.
    const std::int64_t shortest = 2 * ((decoded + std::int64_t(pcx::LongestRun) - 1) / std::int64_t(pcx::LongestRun));
    if (m_unread < shortest)
        throw TextureError("The PCX picture's data ends before its pixels do (" + std::to_string(m_width) + " x "
                           + std::to_string(m_height) + " pixels need at least " + std::to_string(shortest)
                           + " bytes of runs, " + std::string(holder) + " has " + std::to_string(m_unread) + ")");
    m_line.resize(static_cast<std::size_t>(m_bytesPerLine) * static_cast<std::size_t>(m_planes));
}

void PcxReader::readPalette(const std::uint8_t *trailer)
{
    if (trailer[0] != pcx::PaletteMarker)
        throw TextureError("The PCX picture has no 256-colour palette at its end (no " + hexByte(pcx::PaletteMarker)
                           + " before its last 768 bytes)");
    std::copy_n(trailer + 1, sizeof m_palette.rgb, &m_palette.rgb[0][0]);
}

// Takes the next encoded byte from whichever source the constructor filled; m_unread limits both
// alike.
std::uint8_t PcxReader::nextByte()
{
    if (m_unread == 0)
        throw TextureError("The PCX picture's data ends in row " + std::to_string(m_row + 1) + " of "
                           + std::to_string(m_height));
    --m_unread;
    return m_file.isOpen() ? m_file.readByte() : m_bytes[m_next++];
}

void PcxReader::decodeLine()
{
    // Encoders differ on whether a run may go on past the end of a row; one
    // that does is read on into the next.
    std::uint8_t *line = m_line.data();
    const std::size_t length = m_line.size();
    std::size_t at = 0;
    while (at < length) {
        if (m_runLeft == 0) {
            const std::uint8_t byte = nextByte();
            // Both top bits must be set: 0xBF is a pixel, while 0xC5 0x20 means five pixels of
            // 0x20. A pixel of 0xC0 or more therefore has to be stored as a run, if only of one.
            if ((byte & pcx::RunMark) != pcx::RunMark) {
                line[at++] = byte;
                continue;
            }
            // A count of 0 still consumes its value byte, writes nothing, and the loop goes on to
            // the next byte.
            m_runLeft = byte & pcx::RunCountMask;
            m_runValue = nextByte();
        }
        // With 20 bytes left in the line, a run of 30 writes 20 and leaves 10 in m_runLeft for the
        // next call.
        const std::size_t count = std::min(m_runLeft, length - at);
        std::fill_n(line + at, count, m_runValue);
        at += count;
        m_runLeft -= count;
    }
    // Counted only after the row is complete, so nextByte()'s message names the row in progress.
    ++m_row;
}

void PcxReader::readRow(std::uint8_t *rgb)
{
    decodeLine();
    const std::size_t width = static_cast<std::size_t>(m_width);
    if (m_planes == 1) {
        for (std::size_t x = 0; x < width; ++x)
            std::copy_n(m_palette.rgb[m_line[x]], 3, rgb + 3 * x);
        return;
    }
    // Planes are m_bytesPerLine apart, not m_width: at 5 pixels and 6 bytes a line, green starts
    // at 6 and blue at 12, skipping the padding.
    const std::size_t plane = static_cast<std::size_t>(m_bytesPerLine);
    for (std::size_t x = 0; x < width; ++x) {
        rgb[3 * x] = m_line[x];
        rgb[3 * x + 1] = m_line[plane + x];
        rgb[3 * x + 2] = m_line[2 * plane + x];
    }
}

void PcxReader::readIndexRow(std::uint8_t *indices)
{
    // Without a palette the row comes out as RGB, so the buffer then needs three bytes a pixel
    // instead of one.
    if (m_planes != 1) {
        readRow(indices);
        return;
    }
    decodeLine();
    std::copy_n(m_line.data(), static_cast<std::size_t>(m_width), indices);
}

} // namespace quarn
