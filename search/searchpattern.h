#pragma once

#include "find/pathpattern.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace quarn {

// A query that cannot be searched for, with the sentence that says why
// (naming the bad part of it).
class PatternError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes a content search looks for: text, as the archive's own
// Windows-1252 bytes (folded as foldedCase() pairs letters when case is
// ignored, the same pairs as paths), or bytes given in hex.
class SearchPattern {
public:
    // Text given in UTF-8. Throws PatternError for empty text and for a
    // character Windows-1252 has no byte for.
    static SearchPattern text(std::string_view utf8, LetterCase letterCase = LetterCase::Exact);
    // Bytes as pairs of hex digits, spaces between them optional:
    // "52 49 46 46", "52494646". Throws PatternError naming the first word
    // that is not whole bytes, or for no bytes at all.
    static SearchPattern hex(std::string_view digits);

    // What is looked for: folded when case is ignored.
    const std::string &bytes() const { return m_bytes; }
    bool ignoresCase() const { return m_letterCase == LetterCase::Ignore; }

private:
    SearchPattern(std::string bytes, LetterCase letterCase);

    std::string m_bytes;
    LetterCase m_letterCase;
};

} // namespace quarn
