#pragma once

// PCX pictures built a byte at a time, for the tests and the fuzzers'
// seeds: pictures as a paint program writes them, and headers made to hurt.

#include "preview/pcxformat.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarn::pcxbuilder {

// The header's fields that a reader looks at; the rest are zero.
struct Header {
    std::uint8_t manufacturer = pcx::Manufacturer;
    std::uint8_t version = 5;
    std::uint8_t encoding = pcx::RunLengthEncoding;
    std::uint8_t bitsPerPixel = 8;
    std::uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint8_t planes = 1;
    std::uint16_t bytesPerLine = 0;
};

inline std::string header(const Header &fields)
{
    std::string bytes(pcx::HeaderBytes, '\0');
    const auto put16 = [&](std::size_t offset, std::uint16_t value) {
        bytes[offset] = static_cast<char>(value & 0xFF);
        bytes[offset + 1] = static_cast<char>(value >> 8);
    };
    bytes[pcx::ManufacturerOffset] = static_cast<char>(fields.manufacturer);
    bytes[1] = static_cast<char>(fields.version);
    bytes[pcx::EncodingOffset] = static_cast<char>(fields.encoding);
    bytes[pcx::BitsPerPixelOffset] = static_cast<char>(fields.bitsPerPixel);
    put16(pcx::XMinOffset, fields.xMin);
    put16(pcx::YMinOffset, fields.yMin);
    put16(pcx::XMaxOffset, fields.xMax);
    put16(pcx::YMaxOffset, fields.yMax);
    bytes[pcx::PlanesOffset] = static_cast<char>(fields.planes);
    put16(pcx::BytesPerLineOffset, fields.bytesPerLine);
    return bytes;
}

// The header of a `width` x `height` picture of `planes` planes, each row of
// each plane padded to an even length as ZSoft asks.
inline Header headerFor(std::uint16_t width, std::uint16_t height, std::uint8_t planes)
{
    Header fields;
    fields.xMax = static_cast<std::uint16_t>(width - 1);
    fields.yMax = static_cast<std::uint16_t>(height - 1);
    fields.planes = planes;
    fields.bytesPerLine = static_cast<std::uint16_t>(width + width % 2);
    return fields;
}

// `bytes` run-length encoded as a paint program does, one row at a time:
// runs of up to 63, and a byte that would read as a run's count as a run of one.
inline std::string runs(std::string_view bytes)
{
    std::string encoded;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t count = 1;
        while (i + count < bytes.size() && count < pcx::LongestRun && bytes[i + count] == bytes[i])
            ++count;
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (count > 1 || (byte & pcx::RunMark) == pcx::RunMark)
            encoded += static_cast<char>(pcx::RunMark | count);
        encoded += bytes[i];
        i += count;
    }
    return encoded;
}

// The marker and 256 colours (0xRRGGBB) that end a picture of 256 colours.
inline std::string paletteTrailer(const std::array<std::uint32_t, 256> &palette)
{
    std::string bytes(1, static_cast<char>(pcx::PaletteMarker));
    for (const std::uint32_t colour : palette) {
        bytes += static_cast<char>(colour >> 16);
        bytes += static_cast<char>(colour >> 8);
        bytes += static_cast<char>(colour);
    }
    return bytes;
}

// A picture of 256 colours: one palette index per pixel, top row first.
inline std::string indexedPcx(std::uint16_t width, std::uint16_t height, const std::array<std::uint32_t, 256> &palette,
                              std::string_view indices)
{
    const Header fields = headerFor(width, height, 1);
    std::string bytes = header(fields);
    for (std::size_t y = 0; y < height; ++y) {
        std::string row(indices.substr(y * width, width));
        row.resize(fields.bytesPerLine, '\0');
        bytes += runs(row);
    }
    return bytes + paletteTrailer(palette);
}

// A picture of three planes: red, green and blue of each pixel, top row first.
inline std::string rgbPcx(std::uint16_t width, std::uint16_t height, std::string_view rgb)
{
    const Header fields = headerFor(width, height, 3);
    std::string bytes = header(fields);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t plane = 0; plane < 3; ++plane) {
            std::string row(fields.bytesPerLine, '\0');
            for (std::size_t x = 0; x < width; ++x)
                row[x] = rgb[(y * width + x) * 3 + plane];
            bytes += runs(row);
        }
    return bytes;
}

} // namespace quarn::pcxbuilder
