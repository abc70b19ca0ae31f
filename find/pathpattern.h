#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Whether a letter matches its other case too, the cases paired as
// foldedCase() in platform/codepage.h pairs them.
enum class LetterCase : std::uint8_t { Exact, Ignore };

// A test of archive paths, as `rez list` prints them in UTF-8
// ("textures/walls/brick01.DTX"): a shell pattern over the whole path.
// '*' matches any run of characters and '?' any one, '/' included;
// "[...]" one of a set, "[!...]" or "[^...]" one not in it, with ranges
// ("a-z") and classes ("[:digit:]"); '\' takes the next character as it is,
// and "[[]" matches a '['. A pattern that matches a folder's path matches
// everything below it too, and a '/' ending it is dropped.
//
// Paths are matched as the archive's own bytes, a piece at a time (see
// State), so the part of a folder is matched once for all its files. The
// pattern runs as a set of states, one bit each (shift-and), so every path
// costs time in proportion to its length whatever the pattern.
class PathPattern {
public:
    explicit PathPattern(std::string_view pattern, LetterCase letterCase = LetterCase::Exact);

    // The Find window's reading of a query: text without '*', '?' or '['
    // matches wherever it stands in a path; other text is a shell pattern
    // as above. Case is ignored either way; empty text matches everything.
    static PathPattern fromQuery(std::string_view text);

    // Whether every path the query `after` matches is matched by the query
    // `before` too, as when letters are typed onto text found anywhere; so
    // a find for `after` need only look among what `before` found.
    static bool queryNarrows(std::string_view before, std::string_view after);

    // Whether `path` (UTF-8) matches.
    bool matches(std::string_view path) const;
    bool matchesEverything() const { return m_everything; }

    // Where matching stands after part of a path.
    class State {
    public:
        friend bool operator==(const State &, const State &) = default;

    private:
        friend class PathPattern;
        std::vector<std::uint64_t> m_bits;
    };
    // Before the first character.
    State start() const;
    // Goes on over `bytes`, which are in the archive's code page as stored.
    void feed(State &state, std::string_view bytes) const;
    // The path so far matches.
    bool accepts(const State &state) const;
    // Whatever follows, the path cannot match any more.
    bool isDead(const State &state) const;
    // Whatever follows, the path matches.
    bool isSettled(const State &state) const;
    // Whether the path so far followed by a file's name, '.' and tag (as a
    // rip names the file) matches; the state stays as it is.
    bool acceptsFile(const State &state, std::string_view name, std::string_view tag) const;

private:
    // One character's place in the pattern: any run ('*'), or a set.
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Token {
        bool star = false;
        bool negated = false;
        std::vector<Range> ranges;   // code points, as written
        std::vector<std::uint8_t> bytes; // archive bytes it takes, case folded in
    };

    PathPattern() = default;
    void compile(std::vector<Token> tokens, LetterCase letterCase);
    void step(std::uint64_t *bits, const std::uint64_t *accepted) const;
    std::uint64_t run(std::uint64_t bits, std::string_view bytes) const;
    void acceptedFor(char32_t character, std::vector<std::uint64_t> &mask) const;

    bool m_everything = false;
    LetterCase m_case = LetterCase::Exact;
    std::vector<Token> m_tokens;
    std::size_t m_words = 1;              // of a state's bits
    std::vector<std::uint64_t> m_accept;  // per byte: the states it takes one further
    std::vector<std::uint64_t> m_star;    // states that stay on any character
    std::vector<std::uint64_t> m_toStar;  // states whose next is a '*'
    std::vector<std::uint64_t> m_start;
    std::vector<std::uint64_t> m_final;   // the whole pattern matched
    std::vector<std::uint64_t> m_settled; // matched, whatever follows
    bool m_endsInStar = false;
    std::array<std::uint8_t, 256> m_idles{}; // per byte: 1 when the start state stays as it is
};

} // namespace quarn
