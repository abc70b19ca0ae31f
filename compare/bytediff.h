#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quarn {

class ByteSource;

// A run of bytes where two versions differ: each differing byte of their
// common length, neighbours joined, and the longer one's bytes past the
// shorter's end (joined to a run that ends there).
struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    friend bool operator==(const ByteRange &, const ByteRange &) = default;
};

struct ByteDiff {
    std::vector<ByteRange> ranges; // in offset order
    bool cut = false;              // more ranges followed than were asked for
    bool same() const { return ranges.empty() && !cut; }
};

// How much of each version a comparison holds at once.
inline constexpr std::size_t CompareBlockBytes = 256 * 1024;

// Where `a` and `b` differ, read a block of each at a time: at most
// `maxRanges` ranges, the comparison ending at the next difference after
// them (so 0 only tells whether they are the same). Empty once `stop` is
// set. Throws IoError when either cannot be read.
std::optional<ByteDiff> diffBytes(ByteSource &a, ByteSource &b, std::size_t maxRanges,
                                  const std::atomic<bool> *stop = nullptr, std::size_t blockBytes = CompareBlockBytes);

} // namespace quarn
