#pragma once

// RIFF WAVE sounds built a byte at a time, for the tests and the fuzzers'
// seeds: sounds as writers make them, and headers made to hurt.

#include "sound/wavformat.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::wavbuilder {

inline std::string le16(std::uint32_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

inline std::string le32(std::uint32_t value)
{
    return le16(value & 0xFFFF) + le16(value >> 16);
}

// A chunk whose header claims `size`, whatever its body holds; padded to an
// even length.
inline std::string chunkClaiming(std::string_view id, std::uint32_t size, std::string_view body)
{
    std::string chunk = std::string(id) + le32(size) + std::string(body);
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

inline std::string chunk(std::string_view id, std::string_view body)
{
    return chunkClaiming(id, static_cast<std::uint32_t>(body.size()), body);
}

inline std::string riff(std::string_view chunks)
{
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + std::string(chunks);
}

// The fmt chunk's fields; `extra` is whatever follows the first 16 bytes
// (the size of the extra fields, then the fields).
struct Format {
    std::uint16_t tag = wav::FormatPcm;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t blockAlign = 2;
    std::uint16_t bits = 16;
    std::string extra;
};

inline std::string formatBody(const Format &format)
{
    return le16(format.tag) + le16(format.channels) + le32(format.rate) + le32(format.rate * format.blockAlign)
           + le16(format.blockAlign) + le16(format.bits) + format.extra;
}

// A sound of a fmt and a data chunk.
inline std::string sound(const Format &format, std::string_view data)
{
    return riff(chunk("fmt ", formatBody(format)) + chunk("data", data));
}

inline std::string imaExtra(std::uint16_t samplesPerBlock)
{
    return le16(2) + le16(samplesPerBlock);
}

using Coefficients = std::vector<std::pair<std::int16_t, std::int16_t>>;

inline std::string msExtra(std::uint16_t samplesPerBlock, const Coefficients &pairs)
{
    std::string extra = le16(static_cast<std::uint32_t>(4 + 4 * pairs.size())) + le16(samplesPerBlock)
                        + le16(static_cast<std::uint32_t>(pairs.size()));
    for (const auto &[first, second] : pairs)
        extra += le16(static_cast<std::uint16_t>(first)) + le16(static_cast<std::uint16_t>(second));
    return extra;
}

inline Coefficients msDefaultCoefficients()
{
    Coefficients pairs;
    for (const auto &pair : wav::DefaultCoefficients)
        pairs.emplace_back(pair[0], pair[1]);
    return pairs;
}

inline std::string extensibleExtra(std::uint16_t validBits, std::uint16_t subFormat)
{
    return le16(22) + le16(validBits) + le32(0) + le16(subFormat)
           + std::string(wav::SubFormatTail.begin(), wav::SubFormatTail.end());
}

inline std::string pcm16Data(const std::vector<std::int16_t> &samples)
{
    std::string data;
    for (const std::int16_t sample : samples)
        data += le16(static_cast<std::uint16_t>(sample));
    return data;
}

// A plain 16-bit PCM sound of interleaved samples.
inline std::string pcm16Sound(std::uint16_t channels, std::uint32_t rate, const std::vector<std::int16_t> &samples)
{
    return sound({wav::FormatPcm, channels, rate, static_cast<std::uint16_t>(2 * channels), 16, ""},
                 pcm16Data(samples));
}

} // namespace quarn::wavbuilder
