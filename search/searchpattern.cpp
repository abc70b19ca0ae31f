#include "search/searchpattern.h"

#include "archive/pathkey.h"
#include "platform/codepage.h"

namespace quarn {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

SearchPattern::SearchPattern(std::string bytes, LetterCase letterCase)
    : m_bytes(std::move(bytes))
    , m_letterCase(letterCase)
{
    if (m_letterCase == LetterCase::Ignore) {
        const auto &fold = pathkey::foldTable();
        for (char &c : m_bytes)
            c = static_cast<char>(fold[static_cast<std::uint8_t>(c)]);
    }
}

SearchPattern SearchPattern::text(std::string_view utf8, LetterCase letterCase)
{
    if (utf8.empty())
        throw PatternError("the pattern is empty");
    std::optional<std::string> bytes = utf8ToCp1252(utf8);
    if (!bytes)
        throw PatternError("the pattern holds a character that Windows-1252 has no byte for");
    return SearchPattern(std::move(*bytes), letterCase);
}

SearchPattern SearchPattern::hex(std::string_view digits)
{
    std::string bytes;
    for (std::size_t at = 0; at < digits.size();) {
        if (isSpace(digits[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < digits.size() && !isSpace(digits[end]))
            ++end;
        const std::string_view word = digits.substr(at, end - at);
        bool whole = word.size() % 2 == 0;
        for (std::size_t i = 0; whole && i < word.size(); i += 2) {
            const int high = hexDigit(word[i]);
            const int low = hexDigit(word[i + 1]);
            whole = high >= 0 && low >= 0;
            bytes += static_cast<char>(high * 16 + low);
        }
        if (!whole)
            throw PatternError("not bytes in hex (two digits each): \"" + std::string(word) + "\"");
        at = end;
    }
    if (bytes.empty())
        throw PatternError("the pattern is empty");
    return SearchPattern(std::move(bytes), LetterCase::Exact);
}

} // namespace quarn
