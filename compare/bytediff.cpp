/*
 * Compares two byte sources block by block and collects the runs where they differ. The scan finds
 * runs inside one block at a time and hands them over in offset order, which lets the helper join
 * neighbours by looking at the last range alone. A full list ends the scan early.
 */
#include "compare/bytediff.h"

#include "inspect/bytesource.h"

#include <algorithm>
#include <string>

namespace quarn {

namespace {

// Adds the run [offset, offset + length), joined to the last one where it
// follows on from it; false once there would be more than `maxRanges`.
bool addRange(ByteDiff &diff, std::int64_t offset, std::int64_t length, std::size_t maxRanges)
{
    // Tested before the limit, so a full list can still grow its last range. This also heals runs
    // split by a block edge: with 4-byte blocks, differing bytes 2 to 5 arrive as {2, 2} and {4,
    // 2} and become {2, 4}.
    if (!diff.ranges.empty() && diff.ranges.back().offset + diff.ranges.back().length == offset) {
        diff.ranges.back().length += length;
        return true;
    }
    if (diff.ranges.size() == maxRanges) {
        diff.cut = true;
        return false;
    }
    diff.ranges.push_back({offset, length});
    return true;
}

} // namespace

std::optional<ByteDiff> diffBytes(ByteSource &a, ByteSource &b, std::size_t maxRanges, const std::atomic<bool> *stop,
                                  std::size_t blockBytes)
{
    const std::int64_t common = std::min(a.size(), b.size());
    const std::int64_t longer = std::max(a.size(), b.size());
    std::string blockA(blockBytes, '\0');
    std::string blockB(blockBytes, '\0');
    ByteDiff diff;
    // blockBytes must be above zero, or the offset would never advance.
    for (std::int64_t at = 0; at < common; at += static_cast<std::int64_t>(blockBytes)) {
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(blockBytes), common - at));
        a.read(at, blockA.data(), n);
        b.read(at, blockB.data(), n);
        std::size_t i = 0;
        while (i < n) {
            const auto differ = std::mismatch(blockA.begin() + i, blockA.begin() + n, blockB.begin() + i);
            i = static_cast<std::size_t>(differ.first - blockA.begin());
            if (i == n)
                break;
            std::size_t end = i + 1;
            while (end < n && blockA[end] != blockB[end])
                ++end;
            if (!addRange(diff, at + static_cast<std::int64_t>(i), static_cast<std::int64_t>(end - i), maxRanges))
                return diff;
            i = end;
        }
    }
    // With sizes 10 and 14 and a last range {8, 2}, the tail {10, 4} makes it {8, 6}.
    if (longer > common)
        addRange(diff, common, longer - common, maxRanges);
    return diff;
}

} // namespace quarn
