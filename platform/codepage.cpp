/*
 * Converts text between Windows-1252 bytes and UTF-8, and folds the case of single Windows-1252
 * bytes. Both directions share one table for bytes 0x80 to 0x9F; every other byte equals its code
 * point. Going to UTF-8 accepts any byte, while the way back gives nullopt for the whole text at
 * the first malformed or unmappable character.
 */
#include "platform/codepage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quarn {

namespace {
// Indexed by byte - 0x80. Bytes without a character, such as 0x81, stand for themselves, so every
// byte survives a round trip.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    appendUtf8(out, bytes);
    return out;
}

void appendUtf8(std::string &out, std::string_view bytes)
{
    // Names are mostly ASCII, which passes as it is.
    std::size_t ascii = 0;
    while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80)
        ++ascii;
    const bool fresh = out.empty(); // a long-lived buffer grows as strings grow
    out.append(bytes.substr(0, ascii));
    if (ascii == bytes.size())
        return;
    // Three bytes is the most one byte can become, as no table entry passes 0xFFFF.
    if (fresh)
        out.reserve(out.size() + 3 * (bytes.size() - ascii));
    for (const char c : bytes.substr(ascii)) {
        const auto b = static_cast<std::uint8_t>(c);
        const char32_t u = (b >= 0x80 && b < 0xA0) ? High[b - 0x80] : b;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Byte 0x80 becomes 0x20AC, written as E2 82 AC.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

std::optional<std::string> utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        // Stray continuation bytes and four-byte leads get length 0 and are refused: no character
        // of the code page lies above U+FFFF.
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0 || i + length > text.size())
            return std::nullopt;
        char32_t u = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            u = (u << 6) | (next & 0x3F);
        }
        // The shortest form only, as UTF-8 allows.
        if ((length == 2 && u < 0x80) || (length == 3 && u < 0x800))
            return std::nullopt;
        i += length;
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out += static_cast<char>(u);
            continue;
        }
        // U+0081 is found here and becomes 0x81, but U+0080 is not in the table and fails.
        const char16_t *found = std::find(std::begin(High), std::end(High), u);
        if (found == std::end(High))
            return std::nullopt;
        out += static_cast<char>(0x80 + (found - High));
    }
    return out;
}

std::uint8_t foldedCase(std::uint8_t byte)
{
    // 0xD7 is the multiplication sign; adding 0x20 would turn it into the division sign.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<std::uint8_t>(byte + 0x20);
    // Capitals whose small letters lie at other distances than 0x20.
    switch (byte) {
    case 0x8A: return 0x9A; // Š
    case 0x8C: return 0x9C; // Œ
    case 0x8E: return 0x9E; // Ž
    case 0x9F: return 0xFF; // Ÿ
    default: return byte;
    }
}

} // namespace quarn
