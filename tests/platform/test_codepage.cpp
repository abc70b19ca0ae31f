#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(CodePageTest, Windows1252DecodesToUtf8)
{
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"brick01", "brick01"},
        {"caf\xE9", "caf\xC3\xA9"},            // e acute
        {"\x80", "\xE2\x82\xAC"},              // euro sign
        {"\x9F", "\xC5\xB8"},                  // Y diaeresis
        {"\x81", "\xC2\x81"},                  // undefined in the code page: kept as C1
        {"\xFF", "\xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(quarn::cp1252ToUtf8(c.bytes), c.utf8);
}
