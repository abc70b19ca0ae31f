#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The value of a hex digit of either case, or -1 for any other character.
int hexDigit(char c);

// Bytes as a person types them in hex: "0A FF 00", "0aff00", "52,49": words
// apart by spaces, tabs, commas or line breaks, each an even number of hex
// digits of either case. Nothing for no bytes at all, or for a word that is
// not such digits; then `problem`, when given, says which
// ("not bytes in hex (two digits each): \"4G\"", "no bytes").
std::optional<std::string> parseHexBytes(std::string_view text, std::string *problem = nullptr);

} // namespace quarn
