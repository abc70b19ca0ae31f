#pragma once

#include <cstddef>
#include <cstdint>

namespace quarn {

// Bytes read by position, as much at a time as asked: an entry of an
// archive, or bytes in memory. The searches and the views read through it
// and never hold more of it than they ask for.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() const = 0;
    // Reads exactly n bytes at `offset`, which with n lie within size().
    // Throws IoError when they cannot be read. Several threads may read at
    // once.
    virtual void read(std::int64_t offset, void *dst, std::size_t n) = 0;
};

} // namespace quarn
