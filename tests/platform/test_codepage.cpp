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

TEST(CodePageTest, Utf8EncodesBackToWindows1252)
{
    // Every byte of the code page comes back from its UTF-8.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(quarn::utf8ToCp1252(quarn::cp1252ToUtf8(byte)), byte) << b;
    }
    const char *refused[] = {
        "\xE2\x82",         // cut short
        "\xC3\x28",         // no continuation byte
        "\xC0\xAF",         // an overlong '/'
        "\xC2\x80",         // U+0080: the code page has no byte for it
        "\xE2\x98\x83",     // a snowman
        "\xF0\x9F\x98\x80", // beyond the first plane
        "\xFF",
    };
    for (const char *text : refused)
        EXPECT_EQ(quarn::utf8ToCp1252(text), std::nullopt) << text;
}
