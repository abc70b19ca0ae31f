// The bytes a query stands for: text in the archive's code page, folded or
// not, and bytes in hex.

#include "search/searchpattern.h"

#include <gtest/gtest.h>

using namespace quarn;

TEST(SearchPatternTest, TextIsTheCodePagesBytesFoldedWhenCaseIsIgnored)
{
    // Folding can't be done by adding 0x20 to a byte: É goes from 0xC9 to 0xE9, but Š from 0x8A to
    // 0x9A and Ÿ from 0x9F to 0xFF, while × at 0xD7 must not become 0xF7, which is ÷.
    const struct {
        const char *utf8;
        LetterCase letterCase;
        std::string bytes;
    } cases[] = {
        {"Sky", LetterCase::Exact, "Sky"},
        {"Sky", LetterCase::Ignore, "sky"},
        {"CAF\xC3\x89", LetterCase::Ignore, "caf\xE9"},    // É to é
        {"\xC5\xA0\xC5\xB8", LetterCase::Ignore, "\x9A\xFF"}, // Š Ÿ to š ÿ
        {"\xE2\x82\xAC 5", LetterCase::Exact, "\x80 5"},   // the euro sign
        {"\xC3\x97", LetterCase::Ignore, "\xD7"},          // × has no other case
    };
    for (const auto &c : cases) {
        const SearchPattern pattern = SearchPattern::text(c.utf8, c.letterCase);
        EXPECT_EQ(pattern.bytes(), c.bytes) << c.utf8;
        // The flag is kept even where folding changed no byte, since the searched bytes have to be
        // folded as well.
        EXPECT_EQ(pattern.ignoresCase(), c.letterCase == LetterCase::Ignore);
    }
}

TEST(SearchPatternTest, HexIsPairsOfDigitsSpacesOptional)
{
    // Spaces and tabs may stand between pairs, not only after each one. The last case is given its
    // length because it begins with a NUL.
    const struct {
        const char *digits;
        std::string bytes;
    } cases[] = {
        {"52 49 46 46", "RIFF"},
        {"52494646", "RIFF"},
        {" 5249\t4646 ", "RIFF"},
        {"00 ff FF 0a", std::string("\0\xFF\xFF\n", 4)},
    };
    for (const auto &c : cases) {
        const SearchPattern pattern = SearchPattern::hex(c.digits);
        EXPECT_EQ(pattern.bytes(), c.bytes) << c.digits;
        EXPECT_FALSE(pattern.ignoresCase());
    }
}

TEST(SearchPatternTest, BadQueriesAreRefusedNamingWhatIsWrong)
{
    // The message quotes the faulty group alone: "494" is refused for its odd digit, "52" before
    // it is not named. A lone 0xFF is not valid UTF-8 and gets the same message as a character
    // outside the code page.
    const struct {
        bool hex;
        const char *query;
        const char *message;
    } cases[] = {
        {false, "", "the pattern is empty"},
        {false, "\xE2\x98\x83", "the pattern holds a character that Windows-1252 has no byte for"},
        {false, "\xFF", "the pattern holds a character that Windows-1252 has no byte for"},
        {true, "", "the pattern is empty"},
        {true, "   ", "the pattern is empty"},
        {true, "52 4G 46", "not bytes in hex (two digits each): \"4G\""},
        {true, "52 494", "not bytes in hex (two digits each): \"494\""},
        {true, "0x52", "not bytes in hex (two digits each): \"0x52\""},
    };
    for (const auto &c : cases) {
        try {
            c.hex ? SearchPattern::hex(c.query) : SearchPattern::text(c.query);
            // A failure that doesn't end the test, so the remaining queries are still tried.
            ADD_FAILURE() << c.query << " was taken";
        } catch (const PatternError &error) {
            EXPECT_STREQ(error.what(), c.message) << c.query;
        }
    }
}
