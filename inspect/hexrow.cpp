/*
 * Lays out hex dump rows and reads little-endian numbers from bytes. The column functions and
 * hexRow() describe the same layout separately, so a change to one must be made in the other.
 */
#include "inspect/hexrow.h"

#include "platform/codepage.h"
#include "platform/endian.h"

#include <bit>
#include <cstdio>

namespace quarn {

namespace {

constexpr char Digits[] = "0123456789abcdef";
constexpr int OffsetDigits = 8;
constexpr int HexStart = OffsetDigits + 2;

bool isControl(unsigned char b)
{
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

} // namespace

int hexColumn(int column)
{
    // Byte 8 begins at 10 + 24 + 1 = 35, past the extra space in the middle.
    return HexStart + column * 3 + (column >= 8 ? 1 : 0);
}

int charColumn(int column)
{
    // The first character stands at 10 + 48 + 1 + 1 = 60, which makes a row 76 wide.
    return hexColumn(HexRowBytes) + 1 + column;
}

int hexRowWidth()
{
    return charColumn(HexRowBytes);
}

std::string dumpCharacter(unsigned char byte)
{
    if (isControl(byte))
        return ".";
    const char c = static_cast<char>(byte);
    // The result can be several bytes long, so positions in a row count characters, not bytes.
    return cp1252ToUtf8(std::string_view(&c, 1));
}

std::string hexRow(std::int64_t offset, const unsigned char *bytes, std::size_t count)
{
    char number[24];
    std::snprintf(number, sizeof number, "%08llx", static_cast<unsigned long long>(offset));
    std::string row(number);
    row.append(2, ' ');
    for (int i = 0; i < HexRowBytes; ++i) {
        if (i == 8)
            row += ' ';
        if (std::size_t(i) < count) {
            row += Digits[bytes[i] >> 4];
            row += Digits[bytes[i] & 0xF];
            row += ' ';
        } else {
            row.append(3, ' ');
        }
    }
    row += ' ';
    for (std::size_t i = 0; i < count && i < std::size_t(HexRowBytes); ++i)
        row += dumpCharacter(bytes[i]);
    return row;
}

NumbersAt numbersAt(const unsigned char *bytes, std::size_t count)
{
    NumbersAt numbers;
    // Three bytes left give only the 16-bit numbers; FF FF reads as 65535 and as -1.
    if (count >= 2) {
        numbers.uint16 = readUInt16LE(bytes);
        numbers.int16 = static_cast<std::int16_t>(*numbers.uint16);
    }
    if (count >= 4) {
        numbers.uint32 = readUInt32LE(bytes);
        numbers.int32 = static_cast<std::int32_t>(*numbers.uint32);
        numbers.float32 = std::bit_cast<float>(*numbers.uint32);
    }
    return numbers;
}

} // namespace quarn
