#include "inspect/bytesearch.h"

#include "inspect/bytesource.h"
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <string>
#include <vector>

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
    text = trimmed(text);
    int base = 10;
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
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

ByteSearch::ByteSearch(ByteSource &source, std::string pattern, std::size_t blockBytes)
    : m_source(source)
    , m_pattern(std::move(pattern))
    , m_blockBytes(std::max(blockBytes, m_pattern.size()))
{
}

std::optional<std::int64_t> ByteSearch::next(std::int64_t from, const std::atomic<bool> *stop)
{
    const auto length = static_cast<std::int64_t>(m_pattern.size());
    const std::int64_t size = m_source.size();
    if (length == 0 || length > size)
        return std::nullopt;
    from = std::max<std::int64_t>(from, 0);
    std::string block;
    const std::boyer_moore_horspool_searcher searcher(m_pattern.begin(), m_pattern.end());
    // Each block starts where a match could begin that the last one could
    // not hold whole: `length` - 1 bytes before its end.
    for (std::int64_t start = from; start + length <= size;
         start += static_cast<std::int64_t>(m_blockBytes) - length + 1) {
        if (stop && stop->load())
            return std::nullopt;
        const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(m_blockBytes), size - start);
        block.resize(static_cast<std::size_t>(count));
        m_source.read(start, block.data(), block.size());
        const auto found = std::search(block.begin(), block.end(), searcher);
        if (found != block.end())
            return start + (found - block.begin());
    }
    return std::nullopt;
}

std::optional<std::int64_t> ByteSearch::previous(std::int64_t before, const std::atomic<bool> *stop)
{
    const auto length = static_cast<std::int64_t>(m_pattern.size());
    const std::int64_t size = m_source.size();
    if (length == 0 || length > size)
        return std::nullopt;
    // A match that begins before `before` ends by `before` + length - 1.
    std::int64_t end = std::min(size, std::max<std::int64_t>(before, 0) + length - 1);
    std::string block;
    const std::boyer_moore_horspool_searcher searcher(m_pattern.rbegin(), m_pattern.rend());
    while (end >= length) {
        if (stop && stop->load())
            return std::nullopt;
        const std::int64_t start = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(m_blockBytes));
        block.resize(static_cast<std::size_t>(end - start));
        m_source.read(start, block.data(), block.size());
        // The last match is the first of the pattern reversed in the block reversed.
        const auto found = std::search(block.rbegin(), block.rend(), searcher);
        if (found != block.rend())
            return start + (block.rend() - found) - length;
        end = start + length - 1;
        if (start == 0)
            break;
    }
    return std::nullopt;
}

} // namespace quarn
