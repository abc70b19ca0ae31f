#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <sys/types.h>

namespace quarn {

class OpenArchive;

// The archive under a mount: the descriptor the tree was read through, held
// open for every read. Once the archive is truncated, rewritten, replaced or
// removed, every read fails: nobody is given the bytes of another archive
// for an entry of this one. Any thread may read and look.
class ArchiveFile {
public:
    explicit ArchiveFile(std::shared_ptr<const OpenArchive> archive);
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    const OpenArchive &archive() const { return *m_archive; }
    int fd() const;
    // The archive's modification time when it was read.
    const timespec &modified() const;
    // Whether `size` bytes from `position` lie within the archive.
    bool holds(std::int64_t position, std::int64_t size) const;

    // Whether the archive is still the file that was read, as it was. The
    // path is looked at again only once in a while, unless `thorough`; the
    // file itself every time. A change once seen is for good.
    bool unchanged(bool thorough);

    // Reads up to `count` bytes from `offset` of the entry whose `size` bytes
    // start at `position`: fewer where the entry ends, and where the archive
    // ends before the entry does; once nothing is left before the archive's
    // end, -EIO. Returns the number of bytes read or a negative errno value.
    ssize_t read(std::int64_t position, std::int64_t size, std::int64_t offset, char *buffer, std::size_t count);

private:
    std::shared_ptr<const OpenArchive> m_archive;
    std::atomic<bool> m_changed = false;
    std::atomic<std::int64_t> m_pathSeenAt = 0; // monotonic nanoseconds
};

} // namespace quarn
