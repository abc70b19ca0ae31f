/*
 * Turns typed hex into bytes by cutting the text at separators and reading each word two digits at
 * a time, giving up at the first bad word so that no partial result gets out.
 */
#include "platform/hexbytes.h"

namespace quarn {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::optional<std::string> parseHexBytes(std::string_view text, std::string *problem)
{
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        if (isSeparator(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string_view word = text.substr(at, end - at);
        // An odd length skips the loop below, so word[i + 1] always lies inside the word.
        bool whole = word.size() % 2 == 0;
        for (std::size_t i = 0; whole && i < word.size(); i += 2) {
            const int high = hexDigit(word[i]);
            const int low = hexDigit(word[i + 1]);
            whole = high >= 0 && low >= 0;
            // For "4G" this adds 4 * 16 - 1 = 63, but whole is false by then and the bytes are
            // dropped.
            bytes += static_cast<char>(high * 16 + low);
        }
        if (!whole) {
            if (problem)
                *problem = "not bytes in hex (two digits each): \"" + std::string(word) + "\"";
            return std::nullopt;
        }
        at = end;
    }
    if (bytes.empty()) {
        if (problem)
            *problem = "no bytes";
        return std::nullopt;
    }
    return bytes;
}

} // namespace quarn
