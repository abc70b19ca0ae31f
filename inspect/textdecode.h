#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The text view's limits: what it reads of an entry, and how many lines it
// lays out of that (each line costs the view a block of its own, so a text
// of nothing but line breaks is bounded too).
inline constexpr std::size_t TextViewBytes = 16 * 1024 * 1024;
inline constexpr std::size_t TextViewLines = 250000;

// How a line of a text ends, as its bytes have it.
enum class LineEnding : std::uint8_t { None, Lf, CrLf, Cr };

// A text made ready for showing: its lines in UTF-8, joined by '\n', and
// how each really ended, so a copy gives back the line breaks the text
// has.
struct ShownText {
    std::string utf8;
    std::vector<LineEnding> endings; // one per line; the last is None unless the text ends in a break
    bool isUtf8 = false;             // decoded as UTF-8, not as Windows-1252
    bool cut = false;                // more lines followed than TextViewLines
    std::size_t bytesShown = 0;      // of the bytes given
};

// Whether `bytes` are meant as UTF-8: valid UTF-8 that holds a multi-byte
// sequence or begins with a byte order mark. A sequence cut off by the end
// of `bytes` counts as valid, for a text that goes on past them.
bool isMeantAsUtf8(std::string_view bytes);

// Decodes `bytes` (UTF-8 where isMeantAsUtf8(), otherwise Windows-1252) for
// showing: CR LF, LF and CR each end a line; every other control character
// but the tab becomes its symbol of the U+2400 block (DEL too: U+2421),
// never acting. At most `maxLines` lines.
ShownText decodeForShowing(std::string_view bytes, std::size_t maxLines = TextViewLines);

// The bytes of a line ending.
std::string_view endingBytes(LineEnding ending);

} // namespace quarn
