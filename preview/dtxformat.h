#pragma once

// The facts of a DTX texture as this program reads it. Offsets count from
// the first byte of the entry's data; numbers are little-endian.

#include <cstddef>
#include <cstdint>

namespace quarn::dtx {

// 8 header bytes of no interest, then width and height as unsigned 16-bit.
inline constexpr std::int64_t WidthOffset = 8;
inline constexpr std::int64_t HeightOffset = 10;
// 32 more header bytes of no interest, then 256 palette entries of 4 bytes:
// one unused byte, then red, green and blue.
inline constexpr std::int64_t PaletteOffset = 44;
inline constexpr std::size_t PaletteEntries = 256;
inline constexpr std::size_t PaletteEntryBytes = 4;
inline constexpr std::size_t PaletteBytes = PaletteEntries * PaletteEntryBytes;
// Then one palette index per pixel, the top row first, each row from the left.
inline constexpr std::int64_t PixelsOffset = PaletteOffset + PaletteBytes; // 1068

// Byte positions inside a palette entry.
inline constexpr int PaletteRed = 1;
inline constexpr int PaletteGreen = 2;
inline constexpr int PaletteBlue = 3;

} // namespace quarn::dtx
