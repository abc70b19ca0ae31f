#include "rez/numbers.h"

#include <climits>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace rez {

namespace {

// The locale's conventions, read once without changing the program's own
// locale (which stays "C": printf, strerror and the rest are untouched).
struct Conventions {
    std::string separator; // between groups of digits; none: no grouping
    std::string grouping;  // as localeconv() has it: group sizes from the right
    std::string point = ".";
};

const Conventions &conventions()
{
    static const Conventions read = [] {
        Conventions conventions;
        const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
        if (!locale)
            return conventions; // a locale that is not installed: as C
        conventions.separator = ::nl_langinfo_l(THOUSANDS_SEP, locale);
        conventions.grouping = ::nl_langinfo_l(GROUPING, locale);
        if (const std::string point = ::nl_langinfo_l(RADIXCHAR, locale); !point.empty())
            conventions.point = point;
        ::freelocale(locale);
        return conventions;
    }();
    return read;
}

// Digits with the locale's separators: each byte of the grouping is the
// size of the next group leftwards, the last one repeated; CHAR_MAX (or a
// size of 0 or less) leaves the rest ungrouped.
std::string groupDigits(const std::string &digits)
{
    const Conventions &c = conventions();
    if (c.separator.empty() || c.grouping.empty())
        return digits;
    std::vector<std::size_t> cuts; // where a separator goes, rightmost first
    std::size_t left = digits.size();
    int size = 0;
    for (std::size_t i = 0;; ++i) {
        if (i < c.grouping.size())
            size = static_cast<signed char>(c.grouping[i]);
        if (size <= 0 || size == CHAR_MAX || left <= static_cast<std::size_t>(size))
            break;
        left -= static_cast<std::size_t>(size);
        cuts.push_back(left);
    }
    std::string out;
    std::size_t from = 0;
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        out.append(digits, from, *cut - from);
        out += c.separator;
        from = *cut;
    }
    out.append(digits, from);
    return out;
}

} // namespace

std::string grouped(std::int64_t value)
{
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative)
        digits.erase(0, 1);
    return (negative ? "-" : "") + groupDigits(digits);
}

std::string decimal(double value, int decimals)
{
    // rez's own locale is "C": printf writes '.' and no groups.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string written = text;
    const bool negative = written.starts_with('-');
    if (negative)
        written.erase(0, 1);
    const std::size_t point = written.find('.');
    std::string out = (negative ? "-" : "") + groupDigits(written.substr(0, point));
    if (point != std::string::npos)
        out += conventions().point + written.substr(point + 1);
    return out;
}

std::string counted(std::int64_t count, std::string_view one, std::string_view many)
{
    return grouped(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace rez
