#pragma once

// The facts of a PCX picture (ZSoft's Paintbrush format) as this program
// reads it. Offsets count from the picture's first byte; numbers are
// little-endian.

#include <cstddef>
#include <cstdint>

namespace quarn::pcx {

inline constexpr std::size_t HeaderBytes = 128;
inline constexpr std::size_t ManufacturerOffset = 0; // always 0x0A
inline constexpr std::uint8_t Manufacturer = 0x0A;
inline constexpr std::size_t EncodingOffset = 2; // 1: run-length encoded
inline constexpr std::uint8_t RunLengthEncoding = 1;
inline constexpr std::size_t BitsPerPixelOffset = 3; // in each plane
// The picture's corners as unsigned 16-bit: it is xMax - xMin + 1 pixels wide.
inline constexpr std::size_t XMinOffset = 4;
inline constexpr std::size_t YMinOffset = 6;
inline constexpr std::size_t XMaxOffset = 8;
inline constexpr std::size_t YMaxOffset = 10;
inline constexpr std::size_t PlanesOffset = 65;
// Bytes of one row of one plane, at least one a pixel for 8 bits.
inline constexpr std::size_t BytesPerLineOffset = 66;

// Each row is its planes one after another (red, green, blue for three),
// run-length encoded: a byte whose top two bits are set counts its low six
// (0 to 63) copies of the byte after it; any other byte is itself.
inline constexpr std::uint8_t RunMark = 0xC0;
inline constexpr std::uint8_t RunCountMask = 0x3F;
inline constexpr std::size_t LongestRun = 63;

// A picture of 256 colours ends in a marker and its palette, red, green
// and blue of each colour.
inline constexpr std::uint8_t PaletteMarker = 0x0C;
inline constexpr std::size_t PaletteColours = 256;
inline constexpr std::size_t PaletteTrailerBytes = 1 + 3 * PaletteColours; // 769

} // namespace quarn::pcx
