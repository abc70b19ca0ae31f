/*
 * Compares two byte sequences and checks the differing ranges, each an offset and a length. The
 * comparison reads in blocks, but its answer must not depend on their size, so the same inputs run
 * with several sizes, by named cases and against a plain byte-by-byte model. Further checks cover
 * the limit on ranges, the limit of zero that only asks whether the two are the same, and stopping
 * early.
 */
#include "compare/bytediff.h"
#include "inspect/memorybytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quarn;

namespace {

// The ranges byte by byte, as a person would mark them.
std::vector<ByteRange> bruteRanges(const std::string &a, const std::string &b)
{
    std::vector<ByteRange> ranges;
    const std::size_t longer = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < longer; ++i) {
        // A byte that only the longer text has counts as different; testing the lengths first
        // keeps both reads in range.
        const bool differs = i >= a.size() || i >= b.size() || a[i] != b[i];
        if (!differs)
            continue;
        // Extends the last range if it ends right before this byte. For "abcd" and "abXYZZ", 2 and
        // 3 differ and 4 and 5 are past the end, giving the single range {2, 4}.
        if (!ranges.empty() && ranges.back().offset + ranges.back().length == static_cast<std::int64_t>(i))
            ++ranges.back().length;
        else
            ranges.push_back({static_cast<std::int64_t>(i), 1});
    }
    return ranges;
}

ByteDiff diffOf(const std::string &a, const std::string &b, std::size_t maxRanges, std::size_t blockBytes)
{
    MemoryBytes left(a);
    MemoryBytes right(b);
    // Without a stop flag the comparison runs to its end or its limit, so a result is expected.
    return *diffBytes(left, right, maxRanges, nullptr, blockBytes);
}

} // namespace

TEST(ByteDiffTest, RangesAsNamedCases)
{
    const struct {
        const char *name;
        std::string a, b;
        std::vector<ByteRange> ranges;
    } cases[] = {
        {"same", "abcdef", "abcdef", {}},
        {"both empty", "", "", {}},
        {"one byte", "abcdef", "abXdef", {{2, 1}}},
        {"two runs", "abcdefgh", "XYcdeZgh", {{0, 2}, {5, 1}}},
        {"across a block", "aaaaaaaa", "aaaXXaaa", {{3, 2}}},
        {"longer after", "abc", "abcde", {{3, 2}}},
        {"shorter after", "abcde", "ab", {{2, 3}}},
        {"a run into the tail", "abcd", "abXYZZ", {{2, 4}}},
        {"empty against some", "", "xyz", {{0, 3}}},
    };
    // Blocks of 1 put every longer run across blocks, and blocks of 4 cut the run at 3 and 4 of
    // "aaaXXaaa" in two; the ranges must still come out joined.
    for (const auto &c : cases)
        for (const std::size_t block : {std::size_t{1}, std::size_t{4}, CompareBlockBytes}) {
            const ByteDiff diff = diffOf(c.a, c.b, 100, block);
            EXPECT_EQ(diff.ranges, c.ranges) << c.name << " in blocks of " << block;
            EXPECT_FALSE(diff.cut) << c.name;
            EXPECT_EQ(diff.same(), c.ranges.empty()) << c.name;
        }
}

TEST(ByteDiffTest, AgreesWithBruteForceOnRandomBytesInAnyBlockSize)
{
    // A fixed seed makes every run use the same inputs, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string a(random() % 200, '\0');
        for (char &c : a)
            c = static_cast<char>('a' + random() % 3);
        // `b` is a start of `a`, perhaps empty or whole, plus up to four "z", a letter `a` never
        // has. It can thus end up shorter, longer or equally long.
        std::string b = a.substr(0, random() % (a.size() + 1)) + std::string(random() % 5, 'z');
        // A flip may write the letter already there. The check for an empty `b` also prevents a
        // remainder by zero.
        for (int flips = random() % 6; flips > 0 && !b.empty(); --flips)
            b[random() % b.size()] = static_cast<char>('a' + random() % 3);
        const std::size_t block = 1 + random() % 17;
        // Neither text is longer than 203 bytes, so a limit of 1000 is never reached.
        EXPECT_EQ(diffOf(a, b, 1000, block).ranges, bruteRanges(a, b)) << "round " << round;
    }
}

TEST(ByteDiffTest, StopsPastTheRangesAskedForAndWhenStopped)
{
    // Every other byte differs: a million ranges, of which the first three are told.
    std::string a(2'000'000, 'a');
    std::string b = a;
    for (std::size_t i = 0; i < b.size(); i += 2)
        b[i] = 'b';
    const ByteDiff some = diffOf(a, b, 3, 4096);
    // The ranges found before the limit are kept, and `cut` tells that more follow.
    EXPECT_EQ(some.ranges, (std::vector<ByteRange>{{0, 1}, {2, 1}, {4, 1}}));
    EXPECT_TRUE(some.cut);
    EXPECT_FALSE(some.same());

    // None asked for: whether they are the same, told at the first difference.
    EXPECT_TRUE(diffOf(a, a, 0, 4096).same());
    EXPECT_FALSE(diffOf(a, b, 0, 4096).same());
    // Equal as far as the shorter goes, but the extra byte makes them differ.
    EXPECT_FALSE(diffOf("ab", "abc", 0, 4096).same());

    MemoryBytes left(a);
    MemoryBytes right(b);
    // Set before the call, so the comparison gives no result at all rather than a partial one.
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(diffBytes(left, right, 3, &stop).has_value());
}
