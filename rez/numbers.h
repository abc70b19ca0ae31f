#pragma once

// Numbers in rez's messages as the user's locale writes them: the digit
// grouping and the decimal point of LC_NUMERIC (LC_ALL, LC_NUMERIC or LANG).
// The C and POSIX locales group nothing and write '.', so there a number
// reads as printf writes it. Nothing else of the locale is taken: messages
// stay in English, and the names listed are the same everywhere.

#include <cstdint>
#include <string>
#include <string_view>

namespace rez {

// "1234567" as the locale groups it: "1,234,567", "1.234.567".
std::string grouped(std::int64_t value);

// `value` with `decimals` digits after the locale's decimal point, its
// whole part grouped: "1,234.5".
std::string decimal(double value, int decimals);

// The count, grouped, and `one` after 1, `many` after any other: "1 file",
// "0 files", "1,234 files".
std::string counted(std::int64_t count, std::string_view one, std::string_view many);

} // namespace rez
