#include "platform/terminaltext.h"

namespace quarn {

std::string terminalText(std::string_view text, bool backslashToo)
{
    // As GNU tar and ls -b write names: C's escapes for the common control
    // characters and the backslash, three octal digits for any other control
    // byte, and for the bytes of the C1 controls (U+0080..U+009F, which
    // Windows-1252 names can hold) and of anything that is not UTF-8.
    std::string out;
    out.reserve(text.size());
    auto octal = [&out](unsigned char byte) {
        out += '\\';
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '\\':
            out += backslashToo ? "\\\\" : "\\";
            continue;
        case '\a': out += "\\a"; continue;
        case '\b': out += "\\b"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\v': out += "\\v"; continue;
        case '\f': out += "\\f"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            octal(byte);
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        // A whole UTF-8 sequence passes unless it is a C1 control.
        std::size_t length = byte >= 0xF0 && byte < 0xF5 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (byte >= 0xF5)
            length = 0;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole && length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            whole = false;
        if (!whole) {
            octal(byte);
            continue;
        }
        out.append(text.substr(i, length));
        i += length - 1;
    }
    return out;
}

} // namespace quarn
