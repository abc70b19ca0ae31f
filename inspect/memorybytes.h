/*
 * Serves a string through the ByteSource interface; it is set at construction and not changed
 * afterwards, so several threads can read without a lock.
 */
#pragma once

#include "inspect/bytesource.h"

#include <string>
#include <utility>

namespace quarn {

// Bytes in memory.
class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    void read(std::int64_t offset, void *dst, std::size_t n) override;

private:
    std::string m_bytes;
};

} // namespace quarn
