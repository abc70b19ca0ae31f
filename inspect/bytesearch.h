#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

class ByteSource;

// An offset as typed: decimal ("4096"), or hex with "0x", a trailing "h"
// or any of the digits a-f ("0x1000", "1000h", "ff0"). Empty for anything
// else.
std::optional<std::int64_t> parseOffset(std::string_view text);

// A search of `source` for `pattern`, a block of `blockBytes` at a time,
// each read holding the pattern's length less one beyond its block, so that
// a match across two is found. Time is linear in the bytes read whatever
// the pattern; memory stays at a block and the pattern. `stop`, when set by
// another thread, ends the search early with no match. The longest pattern
// the Inspector asks for is MaxPatternBytes.
class ByteSearch {
public:
    static constexpr std::size_t DefaultBlockBytes = 1 << 20;
    static constexpr std::size_t MaxPatternBytes = 64 * 1024;

    ByteSearch(ByteSource &source, std::string pattern, std::size_t blockBytes = DefaultBlockBytes);

    // The first match that begins at `from` or after it.
    std::optional<std::int64_t> next(std::int64_t from, const std::atomic<bool> *stop = nullptr);
    // The last match that begins before `before`.
    std::optional<std::int64_t> previous(std::int64_t before, const std::atomic<bool> *stop = nullptr);

private:
    ByteSource &m_source;
    std::string m_pattern;
    std::string m_reversed; // for the search backwards
    std::size_t m_blockBytes; // how far each read goes on from the last
};

} // namespace quarn
