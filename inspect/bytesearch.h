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

// A search of `source` for `pattern`, in blocks of `blockBytes`, each block
// holding the last bytes of the one before, so that a match across two is
// found. Memory stays at a block whatever the source's size. `stop`, when
// set by another thread, ends the search early with no match.
class ByteSearch {
public:
    static constexpr std::size_t DefaultBlockBytes = 1 << 20;

    ByteSearch(ByteSource &source, std::string pattern, std::size_t blockBytes = DefaultBlockBytes);

    // The first match that begins at `from` or after it.
    std::optional<std::int64_t> next(std::int64_t from, const std::atomic<bool> *stop = nullptr);
    // The last match that begins before `before`.
    std::optional<std::int64_t> previous(std::int64_t before, const std::atomic<bool> *stop = nullptr);

private:
    ByteSource &m_source;
    std::string m_pattern;
    std::size_t m_blockBytes;
};

} // namespace quarn
