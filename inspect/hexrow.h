#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

// A hex dump's rows: 16 bytes each.
inline constexpr int HexRowBytes = 16;

// One row of a hex dump, in UTF-8: the offset of its first byte as eight
// hex digits (an entry is never 4 GiB), two spaces, each byte as two hex
// digits and a space (one more after the eighth), padding for a short last
// row, then the bytes as Windows-1252 characters, '.' for every control
// character (C0, DEL, C1 and the code page's undefined bytes).
// "00000010  48 69 0A ...  Hi."
std::string hexRow(std::int64_t offset, const unsigned char *bytes, std::size_t count);

// Where in a row the hex digits of byte `column` (0-15) begin, in
// characters; and where its character does.
int hexColumn(int column);
int charColumn(int column);
// The characters of a whole row.
int hexRowWidth();

// The character of a byte in a hex dump's right-hand column, in UTF-8.
std::string dumpCharacter(unsigned char byte);

// The numbers that the bytes at a place read as, little-endian; those the
// bytes left do not reach are empty.
struct NumbersAt {
    std::optional<std::int16_t> int16;
    std::optional<std::uint16_t> uint16;
    std::optional<std::int32_t> int32;
    std::optional<std::uint32_t> uint32;
    std::optional<float> float32;
};
NumbersAt numbersAt(const unsigned char *bytes, std::size_t count);

} // namespace quarn
