#include "rez/jsontext.h"

#include <cstdio>

namespace rez {

void appendJsonString(std::string &to, std::string_view utf8)
{
    auto escape = [&to](unsigned code) {
        char text[8];
        std::snprintf(text, sizeof text, "\\u%04x", code);
        to += text;
    };
    to += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        switch (byte) {
        case '"': to += "\\\""; continue;
        case '\\': to += "\\\\"; continue;
        case '\b': to += "\\b"; continue;
        case '\f': to += "\\f"; continue;
        case '\n': to += "\\n"; continue;
        case '\r': to += "\\r"; continue;
        case '\t': to += "\\t"; continue;
        default: break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            escape(byte);
            continue;
        }
        if (byte < 0x80) {
            to += static_cast<char>(byte);
            continue;
        }
        // The lead byte gives the sequence length. Stray continuation bytes, C0, C1 and F5 upwards
        // get 0, as none can start a character.
        const std::size_t length = byte >= 0xC2 && byte < 0xE0 ? 2 : byte >= 0xE0 && byte < 0xF0 ? 3
                                   : byte >= 0xF0 && byte < 0xF5                                ? 4
                                                                                                : 0;
        bool whole = length > 0 && i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            to += "\\ufffd";
            continue;
        }
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)
            escape(static_cast<unsigned char>(utf8[i + 1])); // a C1 control
        else
            to.append(utf8.substr(i, length));
        // One less, since the loop adds the last step.
        i += length - 1;
    }
    to += '"';
}

} // namespace rez
