#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// Archive texts are bytes in the Windows-1252 code page. This turns them into
// UTF-8 for people and for file names. The five bytes the code page leaves
// undefined map to the C1 control characters of the same number, as Windows
// itself does, so no byte is ever lost.
std::string cp1252ToUtf8(std::string_view bytes);
// The same, added to the end of `out`.
void appendUtf8(std::string &out, std::string_view bytes);

// UTF-8 text (a user's words) as the code page's bytes, the way back of
// cp1252ToUtf8(); nothing when the text is no UTF-8 or holds a character
// the code page has no byte for.
std::optional<std::string> utf8ToCp1252(std::string_view text);

// The same letter in lower case, for a byte of the code page. Cases pair up
// as the code page has them: A-Z, the Latin-1 letters À-Þ (but ×), Š, Œ, Ž
// and Ÿ; every other byte is its own.
std::uint8_t foldedCase(std::uint8_t byte);

} // namespace quarn
