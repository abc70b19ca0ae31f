/*
 * Holds diffLines to hand-written diffs, to a longest-common-subsequence table on random texts,
 * and to its limits on lines, edits and stopping; splitLines is checked on its own at the end.
 * Texts are strings of letters, one letter a line: linesOf cuts them into views, diffLines turns
 * two such lists into edits, and told or a replay loop turns the edits back into text. The views
 * and edits hold no text of their own, so the strings behind them must stay alive until the
 * comparison is done.
 */
#include "compare/linediff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quarn;

namespace {

// The edits as a person reads a diff: " a", "-b", "+c", one a line.
std::string told(const std::vector<std::string_view> &before, const std::vector<std::string_view> &after,
                 const std::vector<LineEdit> &edits)
{
    std::string text;
    for (const LineEdit &edit : edits) {
        const char mark = edit.kind == LineEdit::Same ? ' ' : edit.kind == LineEdit::Removed ? '-' : '+';
        text += mark;
        // An added line exists only in the new text, so it is read by newLine; kept and removed
        // lines are read by oldLine.
        text += edit.kind == LineEdit::Added ? after[edit.newLine] : before[edit.oldLine];
        text += '\n';
    }
    return text;
}

// The views point into letters, so the caller's string must outlive them. "abc" gives "a", "b",
// "c"; an empty string gives no lines at all, where splitLines gives one empty line.
std::vector<std::string_view> linesOf(const std::string &letters)
{
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < letters.size(); ++i)
        lines.push_back(std::string_view(letters).substr(i, 1));
    return lines;
}

// The length of the longest common subsequence, by the table.
std::size_t bruteLcs(const std::vector<std::string_view> &a, const std::vector<std::string_view> &b)
{
    // t[i][j] is the answer for the first i lines of a and the first j of b. Row and column 0
    // stand for an empty text and stay 0, so the loops can look one back without a bounds check.
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

} // namespace

TEST(LineDiffTest, DiffsAsNamedCases)
{
    // For the moved line, keeping b and c costs two edits while keeping only a would cost four, so
    // just one diff is shortest.
    const struct {
        const char *name;
        std::string before, after;
        const char *diff;
    } cases[] = {
        {"same", "abc", "abc", " a\n b\n c\n"},
        {"both empty", "", "", ""},
        {"all added", "", "ab", "+a\n+b\n"},
        {"all removed", "ab", "", "-a\n-b\n"},
        {"one changed", "abc", "aXc", " a\n-b\n+X\n c\n"},
        {"two changed, removed first", "abcd", "aXYd", " a\n-b\n-c\n+X\n+Y\n d\n"},
        {"inserted in the middle", "ac", "abc", " a\n+b\n c\n"},
        {"removed at the ends", "xabcy", "abc", "-x\n a\n b\n c\n-y\n"},
        {"moved line", "abc", "bca", "-a\n b\n c\n+a\n"},
    };
    for (const auto &c : cases) {
        const auto before = linesOf(c.before);
        const auto after = linesOf(c.after);
        const auto edits = diffLines(before, after);
        ASSERT_TRUE(edits) << c.name;
        EXPECT_EQ(told(before, after, *edits), c.diff) << c.name;
    }
}

TEST(LineDiffTest, IsAShortestDiffAgainstTheLcsTableOnRandomTexts)
{
    // The seed is fixed, so a failing round comes back on the next run.
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        std::string a(random() % 30, 'a');
        std::string b(random() % 30, 'a');
        // Two to five letters over at most 29 lines give many repeated lines, and so many
        // competing paths.
        const int letters = 2 + random() % 4;
        for (char &c : a)
            c = static_cast<char>('a' + random() % letters);
        for (char &c : b)
            c = static_cast<char>('a' + random() % letters);
        const auto before = linesOf(a);
        const auto after = linesOf(b);
        const auto edits = diffLines(before, after);
        ASSERT_TRUE(edits);
        // It gives back both texts, line numbers in step, and as many lines kept as can be.
        std::string old;
        std::string neu;
        std::size_t kept = 0;
        // Every edit carries both positions, also on the side it doesn't use: "ac" to "abc" is
        // Same (0,0), Added (1,1), Same (1,2).
        std::uint32_t oldLine = 0;
        std::uint32_t newLine = 0;
        for (const LineEdit &edit : *edits) {
            EXPECT_EQ(edit.oldLine, oldLine);
            EXPECT_EQ(edit.newLine, newLine);
            if (edit.kind != LineEdit::Added)
                old += before[oldLine++];
            if (edit.kind != LineEdit::Removed)
                neu += after[newLine++];
            if (edit.kind == LineEdit::Same) {
                EXPECT_EQ(before[edit.oldLine], after[edit.newLine]);
                ++kept;
            }
        }
        EXPECT_EQ(old, a) << a << " / " << b;
        EXPECT_EQ(neu, b) << a << " / " << b;
        // The number of edits is both lengths less twice the kept lines, so keeping the most lines
        // means the fewest edits.
        EXPECT_EQ(kept, bruteLcs(before, after)) << a << " / " << b;
    }
}

TEST(LineDiffTest, GivesUpPastItsBounds)
{
    // With no line in common, 50 removals and 50 additions are needed.
    const std::string many(50, 'a');
    const std::string others(50, 'b');
    // 100 edits where 99 are allowed; the same lines need none, whatever their count.
    EXPECT_FALSE(diffLines(linesOf(many), linesOf(others), nullptr, DiffMaxLines, 99));
    EXPECT_TRUE(diffLines(linesOf(many), linesOf(others), nullptr, DiffMaxLines, 100));
    EXPECT_TRUE(diffLines(linesOf(many), linesOf(many), nullptr, DiffMaxLines, 0));
    // The line limit counts even where no edit is needed: 50 lines exceed 49.
    EXPECT_FALSE(diffLines(linesOf(many), linesOf(many), nullptr, 49));
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(diffLines(linesOf(many), linesOf(others), &stop));
}

TEST(LineDiffTest, SplitsAtLineFeeds)
{
    // n line feeds give n + 1 lines, so a text ending in one has an empty last line.
    EXPECT_EQ(splitLines(""), std::vector<std::string_view>{""});
    EXPECT_EQ(splitLines("a\nb"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(splitLines("a\nb\n"), (std::vector<std::string_view>{"a", "b", ""}));
    EXPECT_EQ(splitLines("a\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
}
