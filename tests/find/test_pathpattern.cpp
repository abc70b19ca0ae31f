#include "find/pathpattern.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <string>
#include <vector>

using namespace quarn;

namespace {

// Every text of up to `longest` characters drawn from `alphabet`.
std::vector<std::string> textsOver(std::string_view alphabet, std::size_t longest)
{
    std::vector<std::string> texts{""};
    for (std::size_t from = 0, length = 1; length <= longest; ++length) {
        const std::size_t to = texts.size();
        for (std::size_t i = from; i < to; ++i)
            for (const char c : alphabet)
                texts.push_back(texts[i] + c);
        from = to;
    }
    return texts;
}

// Feeds `path` (archive bytes) in pieces cut at `cuts`, as the index feeds
// a folder and then each of its files.
bool matchesInPieces(const PathPattern &pattern, std::string_view path, const std::vector<std::size_t> &cuts)
{
    PathPattern::State state = pattern.start();
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        pattern.feed(state, path.substr(from, cut - from));
        from = cut;
    }
    pattern.feed(state, path.substr(from));
    return pattern.accepts(state);
}

// rez's patterns as they began: fnmatch(pattern, path, FNM_LEADING_DIR)
// with the pattern's trailing '/' dropped.
bool fnmatches(std::string pattern, const std::string &path, int flags = 0)
{
    while (pattern.size() > 1 && pattern.ends_with('/'))
        pattern.pop_back();
    return ::fnmatch(pattern.c_str(), path.c_str(), FNM_LEADING_DIR | flags) == 0;
}

} // namespace

// On ASCII paths the matcher must agree with glibc's fnmatch() on every
// pattern and path of a small alphabet holding every special character.
TEST(PathPatternTest, AgreesWithFnmatchOnEveryShortPatternAndPath)
{
    const std::vector<std::string> patterns = textsOver("ab/*?[]!-\\", 4);
    const std::vector<std::string> paths = textsOver("aB/-[]\\", 3);
    int differences = 0;
    for (const std::string &text : patterns) {
        // glibc reads a '[' never closed whose last '-' runs into the end
        // as itself when the path's character is the set's first, and as
        // a failed match otherwise; here it is always itself.
        const std::string_view trimmed(text.data(), text.find_last_not_of('/') + 1);
        if (trimmed.ends_with('-') && trimmed.find('[') != std::string::npos)
            continue;
        const PathPattern exact(text);
        for (const std::string &path : paths) {
            const bool expected = fnmatches(text, path);
            if (exact.matches(path) != expected && ++differences < 10)
                ADD_FAILURE() << "pattern \"" << text << "\" on \"" << path << "\": fnmatch says " << expected;
        }
    }
    // Ignoring case, as FNM_CASEFOLD does; glibc folds a range's ends
    // rather than the set, so ranges are left out here.
    for (const std::string &text : textsOver("aB/*?[]!\\", 4)) {
        const PathPattern folded(text, LetterCase::Ignore);
        for (const std::string &path : paths) {
            const bool expected = fnmatches(text, path, FNM_CASEFOLD);
            if (folded.matches(path) != expected && ++differences < 10)
                ADD_FAILURE() << "ignoring case, \"" << text << "\" on \"" << path << "\": fnmatch says " << expected;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(PathPatternTest, LongPatternsAgreeWithFnmatchAndMatchTheSameInPieces)
{
    // Patterns of more states than one machine word holds.
    const std::string path = "textures/outside/walls/" + std::string(80, 'x') + "/brick_wall_mossy_0001.DTX";
    const struct {
        std::string pattern;
        bool matches;
    } cases[] = {
        {path, true},
        {"textures/*/walls/" + std::string(80, '?') + "/brick*0001.DTX", true},
        {"textures/*/walls/" + std::string(81, '?') + "/brick*0001.DTX", false},
        {"*" + std::string(70, 'x') + "*x/*_[m]oss?_*", true},
        {"*" + std::string(90, 'x') + "*", false},
        {"textures/outside/walls/" + std::string(80, 'x'), true}, // a folder: everything below it
        {"textures/outside/walls/" + std::string(79, 'x'), false},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(fnmatches(c.pattern, path), c.matches) << c.pattern;
        const PathPattern pattern(c.pattern);
        EXPECT_EQ(pattern.matches(path), c.matches) << c.pattern;
        for (const std::size_t cut : {std::size_t{0}, std::size_t{9}, std::size_t{17}, path.size() - 4, path.size()})
            EXPECT_EQ(matchesInPieces(pattern, path, {cut}), c.matches) << c.pattern << " cut at " << cut;
    }
}

TEST(PathPatternTest, MatchingRules)
{
    enum Reading { Query, Exact, Ignore };
    const struct {
        const char *rule;
        Reading reading;
        const char *pattern;
        const char *path;
        bool matches;
    } cases[] = {
        {"query text is found anywhere", Query, "wall", "textures/walls/brick01.DTX", true},
        {"... ignoring case", Query, "WALL", "textures/Walls/brick01.DTX", true},
        {"... across a folder's end", Query, "s/b", "textures/walls/brick01.DTX", true},
        {"... across name and tag", Query, "01.d", "textures/walls/brick01.DTX", true},
        {"... but not where it is not", Query, "wall", "textures/sky/dusk.DTX", false},
        {"... with its specials taken as they are", Query, "a\\b", "x/a\\b.DTX", true},
        {"empty text matches everything", Query, "", "readme.", true},
        {"a query with * is a whole-path pattern", Query, "brick*", "textures/walls/brick01.DTX", false},
        {"... ignoring case", Query, "*.dtx", "textures/walls/brick01.DTX", true},
        {"... and ? too", Query, "*/brick0?.*", "textures/walls/brick01.DTX", true},
        {"... and [ too", Query, "[t]extures/*", "textures/walls/brick01.DTX", true},
        {"a pattern naming a folder chooses below it", Query, "textures/wall?", "textures/walls/brick01.DTX", true},
        {"... as rez's does", Exact, "textures/walls", "textures/walls/brick01.DTX", true},
        {"... a trailing / as well", Exact, "textures/walls//", "textures/walls/brick01.DTX", true},
        {"... but not a folder's prefix", Exact, "textures/wall", "textures/walls/brick01.DTX", false},
        {"exact case is the default", Exact, "*.dtx", "textures/walls/brick01.DTX", false},
        {"... unless told", Ignore, "TEXTURES/*.dtx", "textures/walls/brick01.DTX", true},
        {"* and ? take a /", Exact, "textures?walls*01.DTX", "textures/walls/brick01.DTX", true},
        {"[[] matches a [", Exact, "[[]1].DTX", "[1].DTX", true},
        {"\\ takes the next as it is", Exact, "\\*.DTX", "*.DTX", true},
        {"... so \\* is no star", Exact, "\\*.DTX", "a.DTX", false},
        {"a lone [ is itself", Exact, "a[b", "a[b", true},
        {"[!...] and [^...] take what is not listed", Exact, "[!a][^b]", "ba", true},
        {"... and nothing listed", Exact, "[!a]", "a", false},
        {"ranges and classes", Exact, "[a-c][[:digit:]][[:upper:]]", "b7Q", true},
        {"an unknown class matches nothing", Exact, "[[:nothing:]]", "a", false},
        {"the code page's letters are letters", Exact, "caf[[:alpha:]][[:lower:]][[:upper:]]", "caf\xC3\xA9\xC5\xA1\xC3\x89",
         true},
        {"... each in its case", Exact, "[[:lower:]]", "\xC3\x89", false},
        {"... and no sign is one", Exact, "[[:alpha:]]", "\xC3\x97", false},
        {"a \\ ending a pattern matches nothing", Exact, "a\\", "a\\", false},
        {"? is one character, not one byte", Exact, "caf?.DTX", "caf\xC3\xA9.DTX", true},
        {"a letter outside the code page matches itself", Exact, "snow\xE2\x98\x83", "snow\xE2\x98\x83", true},
        {"... and ? takes it", Exact, "snow?", "snow\xE2\x98\x83", true},
        {"... but no other", Exact, "snow\xE2\x98\x83", "snow\xE2\x98\x84", false},
        {"bytes that are no UTF-8 match only themselves", Exact, "a\xFF", "a\xFF", true},
        {"... not a letter", Exact, "a\xFF", "a\xC3\xBF", false},
        {"ranges are by character", Exact, "[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
    };
    for (const auto &c : cases) {
        const PathPattern pattern = c.reading == Query ? PathPattern::fromQuery(c.pattern)
                                    : PathPattern(c.pattern, c.reading == Ignore ? LetterCase::Ignore : LetterCase::Exact);
        EXPECT_EQ(pattern.matches(c.path), c.matches) << c.rule << ": \"" << c.pattern << "\" on \"" << c.path << '"';
    }
}

TEST(PathPatternTest, CaseFoldingPairsTheCodePagesLettersAndNothingElse)
{
    // Every byte whose letter has another case in Windows-1252, and that
    // case: A-Z, Latin-1's À-Þ but ×, Š Œ Ž Ÿ.
    std::vector<std::pair<int, int>> pairs;
    for (int b = 0; b < 256; ++b)
        if (foldedCase(static_cast<std::uint8_t>(b)) != b)
            pairs.emplace_back(b, foldedCase(static_cast<std::uint8_t>(b)));
    std::vector<std::pair<int, int>> expected;
    for (int b = 'A'; b <= 'Z'; ++b)
        expected.emplace_back(b, b + 0x20);
    expected.insert(expected.end(), {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}});
    for (int b = 0xC0; b <= 0xDE; ++b)
        if (b != 0xD7)
            expected.emplace_back(b, b + 0x20);
    EXPECT_EQ(pairs, expected);

    // The same pairs in UTF-8, as names reach a query; × and ÷, µ and ß
    // have no other case in the code page.
    const struct {
        const char *query;
        const char *path;
        bool matches;
    } cases[] = {
        {"\xC3\x89" "COLE", "\xC3\xA9" "cole.DTX", true}, // É / é
        {"\xC3\xA9" "cole", "\xC3\x89" "COLE.DTX", true}, // é / É
        {"\xC5\xA0", "\xC5\xA1.WAV", true},              // Š / š
        {"\xC5\x93", "\xC5\x92.WAV", true},              // œ / Œ
        {"\xC5\xBD", "\xC5\xBE.WAV", true},              // Ž / ž
        {"\xC3\xBF", "\xC5\xB8.WAV", true},              // ÿ / Ÿ
        {"\xC3\x9E", "\xC3\xBE.WAV", true},              // Þ / þ
        {"\xC3\x97", "\xC3\xB7.WAV", false},             // × / ÷
        {"\xC2\xB5", "\xCE\x9C.WAV", false},             // µ / Greek capital mu
        {"SS", "\xC3\x9F.WAV", false},                    // ß
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PathPattern::fromQuery(c.query).matches(c.path), c.matches) << c.query << " on " << c.path;
        EXPECT_EQ(PathPattern(std::string("*") + c.query + "*", LetterCase::Ignore).matches(c.path), c.matches)
            << c.query << " as a pattern on " << c.path;
    }
}

TEST(PathPatternTest, ATypedLetterNarrowsTextButNoPattern)
{
    const struct {
        const char *before;
        const char *after;
        bool narrows;
    } cases[] = {
        {"wal", "wall", true},
        {"all", "wall", true},
        {"", "w", true},
        {"wall", "wal", false},
        {"*.d", "*.dt", false},  // a pattern is over the whole path
        {"wal", "wal*", false},
        {"\xC5", "\xC5\xA1", false}, // a cut character is no text
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathPattern::queryNarrows(c.before, c.after), c.narrows) << c.before << " to " << c.after;
}
