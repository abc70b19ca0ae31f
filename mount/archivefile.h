#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quarn {

class OpenArchive;

// The archives under a mount, in load order (one, or a stack): the
// descriptors the tree was read through, held open for every read. Once any
// archive is truncated, rewritten, replaced or removed, every read fails:
// nobody is given the bytes of another archive for an entry of these. Any
// thread may read and look. `archive` is an entry's EntryRecord::archive.
class ArchiveFile {
public:
    explicit ArchiveFile(std::vector<std::shared_ptr<const OpenArchive>> archives);
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    // The first archive, which the mount is named after.
    const OpenArchive &base() const { return *m_archives.front(); }
    int fd(std::uint8_t archive) const;
    // The archive's modification time when it was read.
    const timespec &modified(std::uint8_t archive) const;
    // Whether `size` bytes from `position` lie within the archive.
    bool holds(std::uint8_t archive, std::int64_t position, std::int64_t size) const;

    // Whether every archive is still the file that was read, as it was. The
    // paths are looked at again only once in a while, unless `thorough`; the
    // files themselves every time. A change once seen is for good.
    bool unchanged(bool thorough);

    // Reads up to `count` bytes from `offset` of the entry whose `size` bytes
    // start at `position`: fewer where the entry ends, and where the archive
    // ends before the entry does; once nothing is left before the archive's
    // end, -EIO. Returns the number of bytes read or a negative errno value.
    ssize_t read(std::uint8_t archive, std::int64_t position, std::int64_t size, std::int64_t offset, char *buffer, std::size_t count);

private:
    std::vector<std::shared_ptr<const OpenArchive>> m_archives;
    std::atomic<bool> m_changed = false;
    std::atomic<std::int64_t> m_pathSeenAt = 0; // monotonic nanoseconds
};

} // namespace quarn
