// A text made ready for the text view: its code page, its line endings
// and its control characters.

#include "inspect/textdecode.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

// The text's lines joined again by the endings they had: the bytes as given.
std::string rejoined(const ShownText &text)
{
    std::string out;
    std::size_t line = 0;
    for (std::size_t start = 0;; ++line) {
        const std::size_t end = text.utf8.find('\n', start);
        out += text.utf8.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += endingBytes(text.endings.at(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    EXPECT_EQ(line + 1, text.endings.size());
    return out;
}

TEST(TextDecode, Windows1252WithAccents)
{
    const ShownText text = decodeForShowing("Caf\xE9 cr\xE8me \x80 5\r\nna\xEFve");
    EXPECT_FALSE(text.isUtf8);
    EXPECT_EQ(text.utf8, "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC 5\nna\xC3\xAFve");
    EXPECT_EQ(text.endings, (std::vector<LineEnding>{LineEnding::CrLf, LineEnding::None}));
}

TEST(TextDecode, EveryLineEndingIsKept)
{
    const std::string bytes = "one\r\ntwo\nthree\rfour\n\rfive\r\n";
    const ShownText text = decodeForShowing(bytes);
    EXPECT_EQ(text.utf8, "one\ntwo\nthree\nfour\n\nfive\n");
    EXPECT_EQ(text.endings, (std::vector<LineEnding>{LineEnding::CrLf, LineEnding::Lf, LineEnding::Cr, LineEnding::Lf,
                                                      LineEnding::Cr, LineEnding::CrLf, LineEnding::None}));
    EXPECT_EQ(rejoined(text), bytes);
    EXPECT_FALSE(text.cut);
}

TEST(TextDecode, ControlCharactersAreShownNeverActed)
{
    const ShownText text = decodeForShowing(std::string("a\tb\x1B[0m\x07\x7F\x0C", 10));
    EXPECT_EQ(text.utf8, "a\tb\xE2\x90\x9B[0m\xE2\x90\x87\xE2\x90\xA1\xE2\x90\x8C");
}

struct EncodingCase {
    const char *name;
    std::string bytes;
    bool utf8;
};

TEST(TextDecode, Utf8OnlyWhenMeantSo)
{
    const EncodingCase cases[] = {
        {"MultiByte", "r\xC3\xA9sum\xC3\xA9", true},
        {"ByteOrderMarkAlone", "\xEF\xBB\xBFplain", true},
        {"AsciiIsWindows1252", "plain", false},
        {"InvalidSequence", "caf\xE9!", false},
        {"Overlong", "\xC0\xAF", false},
        {"Surrogate", "\xED\xA0\x80", false},
        {"CutAtTheEnd", "r\xC3\xA9sum\xC3", true},
    };
    for (const EncodingCase &c : cases)
        EXPECT_EQ(isMeantAsUtf8(c.bytes), c.utf8) << c.name;
    // The mark says how to read the text; it is not shown.
    EXPECT_EQ(decodeForShowing("\xEF\xBB\xBFna\xC3\xAFve").utf8, "na\xC3\xAFve");
}

TEST(TextDecode, LinesPastTheLimitAreLeftOut)
{
    const std::string bytes = "1\n2\r\n3\n4\n";
    const ShownText text = decodeForShowing(bytes, 3);
    EXPECT_EQ(text.utf8, "1\n2\n3");
    EXPECT_TRUE(text.cut);
    EXPECT_EQ(text.bytesShown, 7u);
    EXPECT_EQ(rejoined(text), bytes.substr(0, 7));

    // Exactly as many lines as the limit: nothing is left out.
    const ShownText whole = decodeForShowing("1\n2\n3", 3);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(rejoined(whole), "1\n2\n3");
}

} // namespace
} // namespace quarn
