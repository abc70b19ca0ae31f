#include "rez/jsontext.h"

#include <cstdint>

namespace rez {

namespace {

// The length of the UTF-8 sequence at `at` if it is one whole and valid
// (no overlong form, no surrogate, nothing past U+10FFFF), else 0.
std::size_t validSequence(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
}

void appendControl(std::string &to, unsigned value)
{
    constexpr char Hex[] = "0123456789abcdef";
    to += "\\u00";
    to += Hex[value >> 4];
    to += Hex[value & 15];
}

} // namespace

void appendJsonString(std::string &to, std::string_view text)
{
    to += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                appendControl(to, byte);
            else if (byte == '"' || byte == '\\')
                (to += '\\') += static_cast<char>(byte);
            else
                to += static_cast<char>(byte);
            ++i;
            continue;
        }
        const std::size_t length = validSequence(text, i);
        if (length == 0) {
            to += "\xEF\xBF\xBD";
            ++i;
        } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            appendControl(to, static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            to.append(text.substr(i, length));
            i += length;
        }
    }
    to += '"';
}

} // namespace rez
