/*
 * Copies straight from the string; offset and n must already lie within size().
 */
#include "inspect/memorybytes.h"

#include <cstring>

namespace quarn {

void MemoryBytes::read(std::int64_t offset, void *dst, std::size_t n)
{
    std::memcpy(dst, m_bytes.data() + offset, n);
}

} // namespace quarn
