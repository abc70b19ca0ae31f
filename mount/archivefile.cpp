#include "mount/archivefile.h"

#include "archive/openarchive.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace quarn {

namespace {

// How long one look at the archive's path holds: a stat of the path per read
// would cost a large read a few percent, and a replaced archive is seen soon
// enough at this pace. Opens always look.
constexpr std::int64_t PathLookInterval = 100'000'000; // nanoseconds

std::int64_t monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

ArchiveFile::ArchiveFile(std::vector<std::shared_ptr<const OpenArchive>> archives)
    : m_archives(std::move(archives))
    , m_pathSeenAt(monotonicNow())
{
}

int ArchiveFile::fd(std::uint8_t archive) const
{
    return m_archives[archive]->fd();
}

const timespec &ArchiveFile::modified(std::uint8_t archive) const
{
    return m_archives[archive]->identity().modified;
}

bool ArchiveFile::holds(std::uint8_t archive, std::int64_t position, std::int64_t size) const
{
    return m_archives[archive]->holds(position, size);
}

bool ArchiveFile::unchanged(bool thorough)
{
    if (m_changed)
        return false;
    const std::int64_t now = monotonicNow();
    const OpenArchive::Look look = thorough || now - m_pathSeenAt >= PathLookInterval ? OpenArchive::Look::FileAndPath
                                                                                      : OpenArchive::Look::File;
    if (look == OpenArchive::Look::FileAndPath)
        m_pathSeenAt = now;
    for (const auto &archive : m_archives)
        if (!archive->unchanged(look)) {
            m_changed = true;
            return false;
        }
    return true;
}

ssize_t ArchiveFile::read(std::uint8_t archive, std::int64_t position, std::int64_t size, std::int64_t offset, char *buffer,
                          std::size_t count)
{
    if (offset >= size)
        return 0;
    const std::int64_t archiveSize = m_archives[archive]->identity().size;
    const std::int64_t from = position + offset;
    if (position < 0 || from >= archiveSize)
        return -EIO;
    const std::int64_t want = std::min({static_cast<std::int64_t>(count), size - offset, archiveSize - from});
    std::int64_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd(archive), buffer + got, static_cast<std::size_t>(want - got), from + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    // Looked at after the read: a write into the archive changes its time
    // before its bytes, so bytes read before a change was seen are the
    // archive's as it was.
    if (got < want || !unchanged(false))
        return -EIO;
    return static_cast<ssize_t>(got);
}

} // namespace quarn
