#pragma once

// Little-endian numbers in file bytes, read and written a byte at a time so
// that no alignment or host byte order matters. Every format this program
// reads (archives, textures, sounds) stores its numbers this way.

#include <cstdint>

namespace quarn {

constexpr std::uint16_t readUInt16LE(const unsigned char *bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr std::uint32_t readUInt32LE(const unsigned char *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
           | std::uint32_t(bytes[3]) << 24;
}

constexpr std::int32_t readInt32LE(const unsigned char *bytes)
{
    return static_cast<std::int32_t>(readUInt32LE(bytes));
}

constexpr void writeUInt16LE(char *bytes, std::uint16_t value)
{
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>(value >> 8);
}

constexpr void writeUInt32LE(char *bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
}

constexpr void writeInt32LE(char *bytes, std::int32_t value)
{
    writeUInt32LE(bytes, static_cast<std::uint32_t>(value));
}

} // namespace quarn
