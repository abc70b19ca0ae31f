// Finding bytes and text in an entry read in blocks, and reading what the
// user types for a pattern or an offset.

#include "inspect/bytesearch.h"
#include "platform/codepage.h"
#include "platform/hexbytes.h"
#include "inspect/memorybytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace quarn {
namespace {

// Bytes in memory that count what is read of them, and how much at most at once.
class CountedBytes : public MemoryBytes {
public:
    using MemoryBytes::MemoryBytes;
    void read(std::int64_t offset, void *dst, std::size_t n) override
    {
        largestRead = std::max(largestRead, n);
        MemoryBytes::read(offset, dst, n);
    }
    std::size_t largestRead = 0;
};

struct SearchCase {
    const char *name;
    std::string bytes;
    std::string pattern;
    std::int64_t from;
    std::optional<std::int64_t> next;
    std::optional<std::int64_t> previous; // before `from`
};

void PrintTo(const SearchCase &c, std::ostream *out)
{
    *out << c.name;
}

class Search : public ::testing::TestWithParam<SearchCase> {};

// Blocks of 8 bytes, so that the cases cross block boundaries.
TEST_P(Search, NextAndPreviousInSmallBlocks)
{
    const SearchCase &c = GetParam();
    CountedBytes source(c.bytes);
    ByteSearch search(source, c.pattern, 8);
    EXPECT_EQ(search.next(c.from), c.next);
    EXPECT_EQ(search.previous(c.from), c.previous);
    // A read holds a block and the pattern's length less one beyond it.
    EXPECT_LE(source.largestRead, 8 + c.pattern.size() - 1);
}

const std::string Letters = "abcdefghijklmnopqrstuvwxyz";

INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(SearchCase{"WithinABlock", Letters, "cd", 0, 2, std::nullopt},
                      SearchCase{"AcrossABlockBoundary", Letters, "ghij", 0, 6, std::nullopt},
                      SearchCase{"AcrossTheSecondBoundary", Letters, "opq", 1, 14, std::nullopt},
                      SearchCase{"PreviousAcrossABoundary", Letters, "ghij", 20, std::nullopt, 6},
                      SearchCase{"AtTheVeryEnd", Letters, "xyz", 3, 23, std::nullopt},
                      SearchCase{"AtTheVeryStart", Letters, "abc", 0, 0, std::nullopt},
                      SearchCase{"PreviousFromTheStart", Letters, "abc", 0, 0, std::nullopt},
                      SearchCase{"PreviousSkipsTheMatchAtFrom", "xxAxxAxxAxx", "A", 5, 5, 2},
                      SearchCase{"PreviousOfOneStartingJustBefore", "..abcdefghij..", "abcdefghij", 3, std::nullopt, 2},
                      SearchCase{"LongerThanTheEntry", "abc", "abcd", 0, std::nullopt, std::nullopt},
                      SearchCase{"LongerThanABlock", "0123456789abcdefghij0123456789abcdefghij", "9abcdefghij0", 0, 9, std::nullopt},
                      SearchCase{"NoMatch", Letters, "zz", 0, std::nullopt, std::nullopt},
                      SearchCase{"EmptyEntry", "", "a", 0, std::nullopt, std::nullopt},
                      SearchCase{"NextPastTheEnd", Letters, "z", 26, std::nullopt, 25},
                      SearchCase{"Binary", std::string("\x00\x0A\xFF\x00\x0A\xFF\x00", 7), std::string("\x0A\xFF\x00", 3), 2,
                                 4, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Search, StopsWhenAsked)
{
    MemoryBytes source(std::string(1 << 16, 'a') + "b");
    ByteSearch search(source, "b", 64);
    std::atomic<bool> stop = true;
    EXPECT_EQ(search.next(0, &stop), std::nullopt);
    EXPECT_EQ(search.previous(source.size(), &stop), std::nullopt);
    stop = false;
    EXPECT_EQ(search.next(0, &stop), 1 << 16);
    EXPECT_EQ(search.previous(source.size(), &stop), 1 << 16);
}

TEST(Search, EveryPlaceAcrossEveryBlockSize)
{
    // A match at each offset of a block, for blocks of every size from the
    // pattern's own up: each is found from the start and from the end.
    const std::string pattern = "\x01\x02\x03";
    for (std::size_t block = pattern.size(); block <= 9; ++block) {
        for (int at = 0; at <= 20; ++at) {
            std::string bytes(24, '\0');
            bytes.replace(std::size_t(at), pattern.size(), pattern);
            MemoryBytes source(bytes);
            ByteSearch search(source, pattern, block);
            EXPECT_EQ(search.next(0), at) << "block " << block;
            EXPECT_EQ(search.previous(source.size()), at) << "block " << block;
        }
    }
}

struct HexCase {
    const char *text;
    std::optional<std::string> bytes;
};

TEST(ParseHexBytes, Table)
{
    const HexCase cases[] = {
        {"0A FF 00", std::string("\x0A\xFF\x00", 3)},
        {"0aff00", std::string("\x0A\xFF\x00", 3)},
        {"  de AD  ", std::string("\xDE\xAD", 2)},
        {"0A F", std::nullopt},
        {"A FF", std::nullopt},
        {"0G", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const HexCase &c : cases)
        EXPECT_EQ(parseHexBytes(c.text), c.bytes) << c.text;
}

TEST(ParseOffset, HexOrDecimal)
{
    const std::pair<const char *, std::optional<std::int64_t>> cases[] = {
        {"4096", 4096},     {"0x1000", 4096}, {"1000h", 4096},       {"ff0", 0xff0}, {" 12 ", 12},
        {"0X1f", 31},       {"", std::nullopt}, {"-5", std::nullopt}, {"12q", std::nullopt},
        {"0x", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto &[text, offset] : cases)
        EXPECT_EQ(parseOffset(text), offset) << text;
}

TEST(Cp1252Bytes, TextAsTheCodePageHasIt)
{
    EXPECT_EQ(utf8ToCp1252("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(utf8ToCp1252("plain"), "plain");
    EXPECT_EQ(utf8ToCp1252("\xE2\x86\x92"), std::nullopt); // an arrow, which the code page lacks
    EXPECT_EQ(utf8ToCp1252(""), "");
}

} // namespace
} // namespace quarn
