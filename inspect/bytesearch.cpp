/*
 * Reads typed offsets and finds a byte pattern in a ByteSource, forwards or backwards. Both
 * searches walk the source in overlapping blocks, reusing one buffer, and look at the stop flag
 * once before each read. The backward search turns each block round and looks for the reversed
 * pattern, so the first hit there is the last in the source.
 */
#include "inspect/bytesearch.h"

#include "inspect/bytesource.h"
#include "platform/codepage.h"
#include "platform/hexbytes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace quarn {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::int64_t> parseOffset(std::string_view text)
{
    // Only the ends are trimmed: a comma inside "1,000" stays and fails the parse below.
    text = trimmed(text);
    int base = 10;
    // The prefix is tried first, so "0x10h" keeps its h and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
        base = 16;
    } else if (std::any_of(text.begin(), text.end(), [](char c) { return hexDigit(c) >= 10; })) {
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit and accepts a minus sign, so the
    // end and the sign are checked here; a number too large for 64 bits sets error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// A block of at least one byte keeps both searches moving. m_reversed is built from m_pattern,
// which must stay declared before it.
ByteSearch::ByteSearch(ByteSource &source, std::string pattern, std::size_t blockBytes)
    : m_source(source)
    , m_pattern(std::move(pattern))
    , m_reversed(m_pattern.rbegin(), m_pattern.rend())
    , m_blockBytes(std::max<std::size_t>(blockBytes, 1))
{
}

// Each read holds a block and the pattern's length less one beyond it, so
// that a match across two blocks is found whole, by the block it starts in;
// memmem's search takes time linear in the bytes read whatever the pattern.

std::optional<std::int64_t> ByteSearch::next(std::int64_t from, const std::atomic<bool> *stop)
{
    const auto length = static_cast<std::int64_t>(m_pattern.size());
    const std::int64_t size = m_source.size();
    if (length == 0 || length > size)
        return std::nullopt;
    const auto stride = static_cast<std::int64_t>(m_blockBytes);
    std::string block;
    for (std::int64_t start = std::max<std::int64_t>(from, 0); start + length <= size; start += stride) {
        if (stop && stop->load())
            return std::nullopt;
        // With a stride of 4 and a pattern of 3, the reads cover bytes 0-5, then 4-9: a match at 3
        // is found in the first, one at 4 in the second.
        const std::int64_t count = std::min<std::int64_t>(stride + length - 1, size - start);
        block.resize(static_cast<std::size_t>(count));
        m_source.read(start, block.data(), block.size());
        if (const void *found = ::memmem(block.data(), block.size(), m_pattern.data(), m_pattern.size()))
            return start + (static_cast<const char *>(found) - block.data());
    }
    return std::nullopt;
}

std::optional<std::int64_t> ByteSearch::previous(std::int64_t before, const std::atomic<bool> *stop)
{
    const auto length = static_cast<std::int64_t>(m_pattern.size());
    const std::int64_t size = m_source.size();
    if (length == 0 || length > size)
        return std::nullopt;
    const auto stride = static_cast<std::int64_t>(m_blockBytes);
    // A match that begins before `before` ends by `before` + length - 1.
    std::int64_t end = std::min(size, std::max<std::int64_t>(before, 0) + length - 1);
    std::string block;
    while (end >= length) {
        if (stop && stop->load())
            return std::nullopt;
        const std::int64_t start = std::max<std::int64_t>(0, end - (stride + length - 1));
        block.resize(static_cast<std::size_t>(end - start));
        m_source.read(start, block.data(), block.size());
        // The last match is the first of the pattern reversed in the block reversed.
        std::reverse(block.begin(), block.end());
        // With end 10, length 3 and a hit at 2 in the reversed block, the match covers bytes 5 to
        // 7, and 10 - 2 - 3 gives 5.
        if (const void *found = ::memmem(block.data(), block.size(), m_reversed.data(), m_reversed.size()))
            return end - (static_cast<const char *>(found) - block.data()) - length;
        if (start == 0)
            break;
        // Matches beginning at start or later are ruled out, so the next block ends where one
        // beginning at start - 1 would.
        end = start + length - 1;
    }
    return std::nullopt;
}

} // namespace quarn
