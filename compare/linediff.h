#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarn {

// One step of a line diff: a line both texts have, one only the old has
// (removed) or one only the new has (added), by its number in each text
// (the other's number is where it stands there).
struct LineEdit {
    enum Kind : std::uint8_t { Same, Removed, Added };
    Kind kind;
    std::uint32_t oldLine;
    std::uint32_t newLine;
    friend bool operator==(const LineEdit &, const LineEdit &) = default;
};

// What a line diff does at most: the lines of each text, and the lines
// removed and added together. Past them the diff is not made.
inline constexpr std::size_t DiffMaxLines = 200000;
inline constexpr std::size_t DiffMaxEdits = 2000; // the walk keeps (edits + 1)^2 numbers

// The shortest diff of `before` into `after` (Myers' greedy walk over the
// lines between a common head and tail): every line of both, in order, as
// few removed and added as can be, a run of removed lines before the added
// ones that replace them. Empty past the bounds, or once `stop` is set.
std::optional<std::vector<LineEdit>> diffLines(const std::vector<std::string_view> &before,
                                               const std::vector<std::string_view> &after,
                                               const std::atomic<bool> *stop = nullptr,
                                               std::size_t maxLines = DiffMaxLines,
                                               std::size_t maxEdits = DiffMaxEdits);

// The lines of a text split at every '\n', without it, as decodeForShowing()
// joins them: "" is one empty line, "a\n" the line "a" and an empty one.
std::vector<std::string_view> splitLines(std::string_view text);

} // namespace quarn
