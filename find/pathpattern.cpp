#include "find/pathpattern.h"

#include "platform/codepage.h"

#include <algorithm>
#include <optional>

namespace quarn {

namespace {

// A byte that begins no valid UTF-8 character stands for itself as this
// plus the byte: no real character equals it, so it matches only itself.
constexpr char32_t StrayByte = 0x110000;

// One character of UTF-8 text from `at`, which moves past it.
char32_t nextCharacter(std::string_view text, std::size_t &at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    int length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    if (lead < 0x80)
        length = 1, code = lead;
    else if (lead >= 0xC2 && lead < 0xE0)
        length = 2, code = lead & 0x1F, lowest = 0x80;
    else if (lead >= 0xE0 && lead < 0xF0)
        length = 3, code = lead & 0x0F, lowest = 0x800;
    else if (lead >= 0xF0 && lead < 0xF5)
        length = 4, code = lead & 0x07, lowest = 0x10000;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return StrayByte + lead;
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return StrayByte + lead;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
        ++at;
        return StrayByte + lead;
    }
    at += length;
    return code;
}

// The archive's code page both ways, taken from the one decoder there is.
class CodePage {
public:
    CodePage()
    {
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = cp1252ToUtf8(std::string(1, static_cast<char>(b)));
            std::size_t at = 0;
            m_code[b] = nextCharacter(utf8, at);
            m_bytes.emplace_back(m_code[b], static_cast<std::uint8_t>(b));
        }
        std::sort(m_bytes.begin(), m_bytes.end());
    }

    char32_t codeOf(std::uint8_t byte) const { return m_code[byte]; }
    std::optional<std::uint8_t> byteOf(char32_t code) const
    {
        const auto it = std::lower_bound(m_bytes.begin(), m_bytes.end(), std::pair(code, std::uint8_t{0}));
        if (it == m_bytes.end() || it->first != code)
            return std::nullopt;
        return it->second;
    }

private:
    char32_t m_code[256];
    std::vector<std::pair<char32_t, std::uint8_t>> m_bytes;
};

const CodePage &codePage()
{
    static const CodePage page;
    return page;
}

// The ranges of a character class inside brackets ("[:digit:]"), as the C
// locale has them, with the letters of the archive's code page among the
// letters, in the cases its case folding knows them; false for a name that
// is no class.
bool classRanges(std::string_view name, std::vector<std::pair<char32_t, char32_t>> &ranges)
{
    using Ranges = std::vector<std::pair<char32_t, char32_t>>;
    const auto joined = [](std::initializer_list<Ranges> parts) {
        Ranges all;
        for (const Ranges &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // A-Z À-Ö Ø-Þ Œ Š Ÿ Ž; a-z µ ß-ö ø-ÿ œ š ž ƒ; ª and º have no case.
    static const Ranges Upper{{'A', 'Z'}, {0xC0, 0xD6}, {0xD8, 0xDE}, {0x152, 0x152}, {0x160, 0x160}, {0x178, 0x178},
                              {0x17D, 0x17D}};
    static const Ranges Lower{{'a', 'z'}, {0xB5, 0xB5}, {0xDF, 0xF6}, {0xF8, 0xFF}, {0x153, 0x153}, {0x161, 0x161},
                              {0x17E, 0x17E}, {0x192, 0x192}};
    static const Ranges Caseless{{0xAA, 0xAA}, {0xBA, 0xBA}};
    static const Ranges Digits{{'0', '9'}};
    static const std::pair<std::string_view, Ranges> Classes[] = {
        {"alpha", joined({Upper, Lower, Caseless})},
        {"upper", Upper},
        {"lower", Lower},
        {"digit", Digits},
        {"alnum", joined({Digits, Upper, Lower, Caseless})},
        {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
        {"space", {{'\t', '\r'}, {' ', ' '}}},
        {"blank", {{'\t', '\t'}, {' ', ' '}}},
        {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
        {"cntrl", {{0, 0x1F}, {0x7F, 0x7F}}},
        {"print", {{' ', '~'}}},
        {"graph", {{'!', '~'}}},
    };
    for (const auto &[known, its] : Classes)
        if (known == name) {
            ranges.insert(ranges.end(), its.begin(), its.end());
            return true;
        }
    return false;
}

} // namespace

namespace {

// Reads patterns as glibc's fnmatch() does without flags but
// FNM_LEADING_DIR, which is how the shell-style patterns of rez began.
class PatternReader {
public:
    struct Set {
        bool negated = false;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    enum class Bracket { Read, NotABracket, Broken };

    explicit PatternReader(std::string_view pattern)
        : m_text(pattern)
    {
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    char32_t next() { return nextCharacter(m_text, m_at); }
    std::size_t position() const { return m_at; }
    void rewind(std::size_t to) { m_at = to; }

    // After a '[': a set up to its ']', leaving the reader past it.
    Bracket bracket(Set &set)
    {
        if (!atEnd() && (m_text[m_at] == '!' || m_text[m_at] == '^')) {
            set.negated = true;
            ++m_at;
        }
        bool first = true;
        for (;;) {
            if (atEnd())
                return Bracket::NotABracket;
            char32_t c = next();
            if (c == ']' && !first)
                return Bracket::Read;
            first = false;
            if (c == '\\') {
                if (atEnd())
                    return Bracket::Broken;
                c = next();
            } else if (c == '[' && !atEnd() && m_text[m_at] == ':') {
                const std::size_t end = m_text.find(":]", m_at + 1);
                if (end == std::string_view::npos)
                    return Bracket::NotABracket;
                if (!classRanges(m_text.substr(m_at + 1, end - m_at - 1), set.ranges))
                    return Bracket::Broken;
                m_at = end + 2;
                continue;
            } else if (c == '[' && !atEnd() && (m_text[m_at] == '=' || m_text[m_at] == '.')) {
                // An equivalence class or collating symbol: in the C
                // locale, the one character it names.
                std::optional<char32_t> named = symbol();
                if (!named)
                    return Bracket::NotABracket;
                c = *named;
            }
            char32_t last = c;
            if (m_at + 1 < m_text.size() && m_text[m_at] == '-' && m_text[m_at + 1] != ']') {
                ++m_at;
                last = next();
                if (last == '\\') {
                    if (atEnd())
                        return Bracket::Broken;
                    last = next();
                } else if (last == '[' && !atEnd() && (m_text[m_at] == '=' || m_text[m_at] == '.')) {
                    std::optional<char32_t> named = symbol();
                    if (!named)
                        return Bracket::NotABracket;
                    last = *named;
                }
            }
            set.ranges.emplace_back(c, last);
        }
    }

private:
    // "[=c=]" or "[.c.]", past the '['.
    std::optional<char32_t> symbol()
    {
        const char mark = m_text[m_at];
        std::size_t at = m_at + 1;
        if (at >= m_text.size())
            return std::nullopt;
        const char32_t c = nextCharacter(m_text, at);
        if (at + 1 >= m_text.size() || m_text[at] != mark || m_text[at + 1] != ']')
            return std::nullopt;
        m_at = at + 2;
        return c;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

PathPattern::PathPattern(std::string_view pattern, LetterCase letterCase)
{
    while (pattern.size() > 1 && pattern.ends_with('/'))
        pattern.remove_suffix(1);
    std::vector<Token> tokens;
    PatternReader reader(pattern);
    while (!reader.atEnd()) {
        Token token;
        char32_t c = reader.next();
        if (c == '*') {
            token.star = true;
        } else if (c == '?') {
            token.negated = true;
        } else if (c == '[') {
            const std::size_t after = reader.position();
            PatternReader::Set set;
            switch (reader.bracket(set)) {
            case PatternReader::Bracket::Read:
                token.negated = set.negated;
                for (const auto &[first, last] : set.ranges)
                    token.ranges.push_back({first, last});
                break;
            case PatternReader::Bracket::NotABracket:
                reader.rewind(after);
                token.ranges.push_back({'[', '['});
                break;
            case PatternReader::Bracket::Broken:
                // Nothing matches such a pattern: a set that takes nothing.
                tokens.push_back(Token{});
                reader.rewind(pattern.size());
                continue;
            }
        } else {
            if (c == '\\') {
                // A '\' that ends the pattern has nothing to take: it
                // matches nothing.
                if (reader.atEnd()) {
                    tokens.push_back(Token{});
                    break;
                }
                c = reader.next();
            }
            token.ranges.push_back({c, c});
        }
        tokens.push_back(std::move(token));
    }
    compile(std::move(tokens), letterCase);
}

PathPattern PathPattern::fromQuery(std::string_view text)
{
    if (text.find_first_of("*?[") != std::string_view::npos)
        return PathPattern(text, LetterCase::Ignore);
    PathPattern pattern;
    std::vector<Token> tokens(1);
    tokens.front().star = true;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = nextCharacter(text, at);
        tokens.push_back({false, false, {{c, c}}, {}});
    }
    tokens.push_back(tokens.front());
    pattern.compile(std::move(tokens), LetterCase::Ignore);
    pattern.m_everything = text.empty();
    return pattern;
}

bool PathPattern::queryNarrows(std::string_view before, std::string_view after)
{
    // Whole characters of UTF-8 found in `after` are characters of it, so
    // what holds `after` holds them.
    auto isText = [](std::string_view query) {
        for (std::size_t at = 0; at < query.size();)
            if (nextCharacter(query, at) >= StrayByte)
                return false;
        return query.find_first_of("*?[") == std::string_view::npos;
    };
    return isText(before) && isText(after) && after.find(before) != std::string_view::npos;
}

void PathPattern::compile(std::vector<Token> tokens, LetterCase letterCase)
{
    m_case = letterCase;
    // A run of stars is one star.
    tokens.erase(std::unique(tokens.begin(), tokens.end(),
                             [](const Token &a, const Token &b) { return a.star && b.star; }),
                 tokens.end());
    m_tokens = std::move(tokens);
    const CodePage &page = codePage();
    for (Token &token : m_tokens) {
        if (token.star)
            continue;
        std::array<bool, 256> taken{};
        for (int b = 0; b < 256; ++b) {
            const char32_t code = page.codeOf(static_cast<std::uint8_t>(b));
            for (const Range &range : token.ranges)
                if (code >= range.first && code <= range.last)
                    taken[b] = true;
        }
        if (letterCase == LetterCase::Ignore) {
            std::array<bool, 256> foldTaken{};
            for (int b = 0; b < 256; ++b)
                foldTaken[foldedCase(static_cast<std::uint8_t>(b))] |= taken[b];
            for (int b = 0; b < 256; ++b)
                taken[b] = foldTaken[foldedCase(static_cast<std::uint8_t>(b))];
        }
        for (int b = 0; b < 256; ++b)
            if (taken[b] != token.negated)
                token.bytes.push_back(static_cast<std::uint8_t>(b));
    }

    // States: 0 .. m for the tokens matched so far (m: all of them), and
    // m + 1 for a folder of the path matched (a '/' after the whole
    // pattern), which holds for everything below it.
    const std::size_t m = m_tokens.size();
    m_words = (m + 2 + 63) / 64;
    auto set = [](std::vector<std::uint64_t> &bits, std::size_t state) { bits[state / 64] |= std::uint64_t{1} << (state % 64); };
    m_accept.assign(256 * m_words, 0);
    m_star.assign(m_words, 0);
    m_toStar.assign(m_words, 0);
    m_start.assign(m_words, 0);
    m_final.assign(m_words, 0);
    m_settled.assign(m_words, 0);
    std::vector<std::uint64_t> row(m_words);
    for (std::size_t i = 0; i < m; ++i) {
        const Token &token = m_tokens[i];
        if (token.star) {
            // A star stays, or takes the character and hands on.
            set(m_star, i);
            for (int b = 0; b < 256; ++b)
                m_accept[b * m_words + i / 64] |= std::uint64_t{1} << (i % 64);
        } else {
            for (std::uint8_t b : token.bytes)
                m_accept[b * m_words + i / 64] |= std::uint64_t{1} << (i % 64);
        }
        if (i + 1 < m && m_tokens[i + 1].star)
            set(m_toStar, i);
    }
    // A '/' after the whole pattern: a folder matched.
    m_accept['/' * m_words + m / 64] |= std::uint64_t{1} << (m % 64);
    set(m_star, m + 1);
    set(m_start, 0);
    if (m > 0 && m_tokens[0].star)
        set(m_start, 1);
    set(m_final, m);
    set(m_final, m + 1);
    set(m_settled, m + 1);
    m_endsInStar = m > 0 && m_tokens.back().star;
    if (m_endsInStar)
        set(m_settled, m);

    for (int b = 0; b < 256; ++b) {
        std::vector<std::uint64_t> bits = m_start;
        step(bits.data(), &m_accept[b * m_words]);
        m_idles[b] = bits == m_start ? 1 : 0;
    }
}

void PathPattern::step(std::uint64_t *bits, const std::uint64_t *accepted) const
{
    // Each state a token takes the character from moves one on, and two
    // when it lands on a star (which may match nothing); stars stay.
    std::uint64_t carry1 = 0;
    std::uint64_t carry2 = 0;
    for (std::size_t w = 0; w < m_words; ++w) {
        const std::uint64_t taken = bits[w] & accepted[w];
        const std::uint64_t toStar = taken & m_toStar[w];
        const std::uint64_t next = (taken << 1) | carry1 | (toStar << 2) | carry2 | (bits[w] & m_star[w]);
        carry1 = taken >> 63;
        carry2 = toStar >> 62;
        bits[w] = next;
    }
}

PathPattern::State PathPattern::start() const
{
    State state;
    state.m_bits = m_start;
    return state;
}

std::uint64_t PathPattern::run(std::uint64_t bits, std::string_view bytes) const
{
    // One word: the common case, kept tight. Where the start state would
    // stay as it is (before the first letter of a text found anywhere),
    // the bytes are skipped without stepping.
    const auto *at = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const auto *end = at + bytes.size();
    const std::uint8_t *idles = m_idles.data();
    const std::uint64_t *accept = m_accept.data();
    const std::uint64_t start = m_start[0], star = m_star[0], toStar = m_toStar[0];
    while (at != end && bits != 0) {
        if (bits == start) {
            while (end - at >= 4 && (idles[at[0]] & idles[at[1]] & idles[at[2]] & idles[at[3]]))
                at += 4;
            while (at != end && idles[*at])
                ++at;
            if (at == end)
                break;
        }
        const std::uint64_t taken = bits & accept[*at++];
        bits = (taken << 1) | ((taken & toStar) << 2) | (bits & star);
    }
    return bits;
}

void PathPattern::feed(State &state, std::string_view bytes) const
{
    if (m_words == 1) {
        state.m_bits[0] = run(state.m_bits[0], bytes);
        return;
    }
    for (const char c : bytes)
        step(state.m_bits.data(), &m_accept[static_cast<std::uint8_t>(c) * m_words]);
}

bool PathPattern::acceptsFile(const State &state, std::string_view name, std::string_view tag) const
{
    if (m_words == 1)
        return run(run(run(state.m_bits[0], name), "."), tag) & m_final[0];
    State file = state;
    feed(file, name);
    feed(file, ".");
    feed(file, tag);
    return accepts(file);
}

bool PathPattern::accepts(const State &state) const
{
    for (std::size_t w = 0; w < m_words; ++w)
        if (state.m_bits[w] & m_final[w])
            return true;
    return false;
}

bool PathPattern::isDead(const State &state) const
{
    return std::all_of(state.m_bits.begin(), state.m_bits.end(), [](std::uint64_t w) { return w == 0; });
}

bool PathPattern::isSettled(const State &state) const
{
    for (std::size_t w = 0; w < m_words; ++w)
        if (state.m_bits[w] & m_settled[w])
            return true;
    return false;
}

void PathPattern::acceptedFor(char32_t character, std::vector<std::uint64_t> &mask) const
{
    // A character the code page lacks: only its own code point counts, as
    // no case of it is a letter of the code page.
    mask.assign(m_words, 0);
    for (std::size_t i = 0; i < m_tokens.size(); ++i) {
        const Token &token = m_tokens[i];
        bool taken = token.star;
        if (!token.star) {
            const bool inRanges = std::any_of(token.ranges.begin(), token.ranges.end(), [&](const Range &range) {
                return character >= range.first && character <= range.last;
            });
            taken = inRanges != token.negated;
        }
        if (taken)
            mask[i / 64] |= std::uint64_t{1} << (i % 64);
    }
}

bool PathPattern::matches(std::string_view path) const
{
    if (m_everything)
        return true;
    // Runs of ASCII are the archive's bytes as they are; other characters
    // are looked up in the code page.
    const CodePage &page = codePage();
    State state = start();
    std::vector<std::uint64_t> mask;
    std::size_t run = 0;
    for (std::size_t at = 0; at < path.size();) {
        if (static_cast<std::uint8_t>(path[at]) < 0x80) {
            ++at;
            continue;
        }
        feed(state, path.substr(run, at - run));
        const char32_t c = nextCharacter(path, at);
        run = at;
        if (const std::optional<std::uint8_t> byte = page.byteOf(c)) {
            const char one = static_cast<char>(*byte);
            feed(state, std::string_view(&one, 1));
        } else {
            acceptedFor(c, mask);
            step(state.m_bits.data(), mask.data());
        }
    }
    feed(state, path.substr(run));
    return accepts(state);
}

} // namespace quarn
