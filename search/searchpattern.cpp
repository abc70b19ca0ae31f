/*
 * Turns a query, given as text or as hex digits, into the bytes that ContentSearch compares with
 * archive data. Both factories reject bad input with PatternError before the private constructor
 * runs, which leaves it only the folding.
 */
#include "search/searchpattern.h"

#include "archive/pathkey.h"
#include "platform/codepage.h"
#include "platform/hexbytes.h"

namespace quarn {

SearchPattern::SearchPattern(std::string bytes, LetterCase letterCase)
    : m_bytes(std::move(bytes))
    , m_letterCase(letterCase)
{
    // ContentSearch::search() folds what it reads through this same table, so plain byte
    // comparison then ignores case; the length stays the same.
    if (m_letterCase == LetterCase::Ignore) {
        const auto &fold = pathkey::foldTable();
        for (char &c : m_bytes)
            c = static_cast<char>(fold[static_cast<std::uint8_t>(c)]);
    }
}

SearchPattern SearchPattern::text(std::string_view utf8, LetterCase letterCase)
{
    // The search reads the pattern's first byte unconditionally, so an empty one must not get
    // through.
    if (utf8.empty())
        throw PatternError("the pattern is empty");
    std::optional<std::string> bytes = utf8ToCp1252(utf8);
    if (!bytes)
        throw PatternError("the pattern holds a character that Windows-1252 has no byte for");
    return SearchPattern(std::move(*bytes), letterCase);
}

SearchPattern SearchPattern::hex(std::string_view digits)
{
    std::string problem;
    std::optional<std::string> bytes = parseHexBytes(digits, &problem);
    // Matches parseHexBytes()'s wording exactly; any other problem text is passed on as it is.
    if (!bytes)
        throw PatternError(problem == "no bytes" ? "the pattern is empty" : problem);
    // Exact, since folding would let 41 find 61 as well.
    return SearchPattern(std::move(*bytes), LetterCase::Exact);
}

} // namespace quarn
