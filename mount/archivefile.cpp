#include "mount/archivefile.h"

#include "platform/ioerror.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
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

ArchiveFile::ArchiveFile(const std::string &path)
{
    std::error_code error;
    m_path = std::filesystem::absolute(path, error).string();
    if (error)
        throwErrno(error.value());
    // Not held up by a pipe standing at the path, which the caller refuses.
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0)
        throwErrno(errno, m_path);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        const int err = errno;
        ::close(m_fd);
        throwErrno(err);
    }
    m_identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    m_size = st.st_size;
    m_modified = st.st_mtim;
    m_pathSeenAt = monotonicNow();
}

ArchiveFile::~ArchiveFile()
{
    ::close(m_fd);
}

bool ArchiveFile::holds(std::int64_t position, std::int64_t size) const
{
    return position >= 0 && size >= 0 && position <= m_size && size <= m_size - position;
}

bool ArchiveFile::sameAsOpened()
{
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 && st.st_size == m_size && st.st_mtim.tv_sec == m_modified.tv_sec
           && st.st_mtim.tv_nsec == m_modified.tv_nsec;
}

bool ArchiveFile::unchanged(bool thorough)
{
    if (m_changed)
        return false;
    bool same = sameAsOpened();
    if (same) {
        const std::int64_t now = monotonicNow();
        if (thorough || now - m_pathSeenAt >= PathLookInterval) {
            same = identityOf(m_path) == m_identity;
            m_pathSeenAt = now;
        }
    }
    m_changed = !same;
    return same;
}

ssize_t ArchiveFile::read(std::int64_t position, std::int64_t size, std::int64_t offset, char *buffer,
                          std::size_t count)
{
    if (offset >= size)
        return 0;
    const std::int64_t from = position + offset;
    if (position < 0 || from >= m_size)
        return -EIO;
    const std::int64_t want = std::min({static_cast<std::int64_t>(count), size - offset, m_size - from});
    std::int64_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(m_fd, buffer + got, static_cast<std::size_t>(want - got), from + got);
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
