#pragma once

#include "platform/paths.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

namespace quarn {

// The archive under a mount: one descriptor, held open for every read, and
// what the file was when it was mounted. Once the archive is truncated,
// rewritten, replaced or removed, every read fails: nobody is given the
// bytes of another archive for an entry of this one.
class ArchiveFile {
public:
    // Opens the archive at `path`. Throws IoError.
    explicit ArchiveFile(const std::string &path);
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile &) = delete;
    ArchiveFile &operator=(const ArchiveFile &) = delete;

    int fd() const { return m_fd; }
    // The path it was opened by, made absolute.
    const std::string &path() const { return m_path; }
    // The archive's length and modification time when it was opened.
    std::int64_t size() const { return m_size; }
    const timespec &modified() const { return m_modified; }
    // Whether `size` bytes from `position` lie within the archive.
    bool holds(std::int64_t position, std::int64_t size) const;

    // Whether the archive is still the file that was opened, as it was: the
    // same length and modification time, and still the file its path names.
    // The path is looked at again only once in a while, unless `thorough`.
    // A change once seen is for good.
    bool unchanged(bool thorough);

    // Reads up to `count` bytes from `offset` of the entry whose `size` bytes
    // start at `position`: fewer where the entry ends, and where the archive
    // ends before the entry does; once nothing is left before the archive's
    // end, -EIO. Returns the number of bytes read or a negative errno value.
    ssize_t read(std::int64_t position, std::int64_t size, std::int64_t offset, char *buffer, std::size_t count);

private:
    bool sameAsOpened();

    int m_fd = -1;
    std::string m_path; // absolute: the process may change its folder
    FileIdentity m_identity{};
    std::int64_t m_size = 0;
    timespec m_modified{};
    bool m_changed = false;
    std::int64_t m_pathSeenAt = 0; // monotonic nanoseconds
};

} // namespace quarn
