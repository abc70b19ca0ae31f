// The rows of a hex dump and the numbers at the cursor.

#include "inspect/hexrow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quarn {
namespace {

// The pointer borrows the string's storage, so the string must outlive its use; a temporary lasts
// to the end of the full expression.
const unsigned char *bytes(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

TEST(HexRow, WholeRow)
{
    const std::string row = "Hi\n\x7F\x80\x81\xE9\xFF" "ABCDEFGH";
    // The character column is UTF-8 made from Windows-1252: 0x80 comes out as the three bytes of
    // the euro sign, while 0x81 has no character there and shows as a dot.
    EXPECT_EQ(hexRow(0x10, bytes(row), 16),
              "00000010  48 69 0a 7f 80 81 e9 ff  41 42 43 44 45 46 47 48  Hi..\xE2\x82\xAC.\xC3\xA9\xC3\xBF"
              "ABCDEFGH");
}

TEST(HexRow, ShortLastRowKeepsTheCharactersInTheirColumn)
{
    const std::string row = "ab";
    const std::string full = hexRow(0, bytes(std::string(16, 'x')), 16);
    const std::string shortRow = hexRow(0x7fffffe0, bytes(row), 2);
    // Here 60 - 13 - 2 leaves 45 blanks, which after the 15 characters before them end at column
    // 60.
    EXPECT_EQ(shortRow, "7fffffe0  61 62" + std::string(charColumn(0) - hexColumn(1) - 2, ' ') + "ab");
    EXPECT_EQ(shortRow.find("ab"), full.find("xxxxxxxxxxxxxxxx"));
    EXPECT_EQ(int(full.size()), hexRowWidth());
    EXPECT_EQ(charColumn(0), 60);
    EXPECT_EQ(hexColumn(8), 35);
}

TEST(HexRow, NumbersAtTheCursorAreLittleEndian)
{
    // Read low byte first this is 0xFFFFFFFE, whose exponent bits are all set and whose fraction
    // is not zero: as a float, not a number.
    const std::string b("\xFE\xFF\xFF\xFF", 4);
    const NumbersAt n = numbersAt(bytes(b), 4);
    EXPECT_EQ(n.int16, -2);
    EXPECT_EQ(n.uint16, 65534);
    EXPECT_EQ(n.int32, -2);
    EXPECT_EQ(n.uint32, 4294967294u);
    ASSERT_TRUE(n.float32);
    EXPECT_TRUE(std::isnan(*n.float32));

    const std::string one("\x00\x00\x80\x3F", 4);
    EXPECT_EQ(numbersAt(bytes(one), 4).float32, 1.0f);

    // Three bytes left: no 32-bit number, one 16-bit.
    const NumbersAt tail = numbersAt(bytes(b), 3);
    EXPECT_EQ(tail.uint16, 65534);
    EXPECT_FALSE(tail.uint32);
    EXPECT_FALSE(tail.float32);
    EXPECT_FALSE(numbersAt(bytes(b), 1).uint16);
}

} // namespace
} // namespace quarn
