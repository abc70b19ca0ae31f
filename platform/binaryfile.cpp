#include "platform/binaryfile.h"

#include "platform/ioerror.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quarn {

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
constexpr std::size_t CopyBlockSize = 128 * 1024;
// Where the kernel cannot share blocks between files (ext4, for one), its
// copy moves pages whose offsets in the two files do not line up slowly:
// a 1 GiB entry at offset 139 took 1.26 s that way and 0.83 s through a
// 128 KiB buffer. Small pieces still go faster in one call to the kernel.
constexpr std::int64_t PageSize = 4096;
constexpr std::int64_t LargeCopy = 1024 * 1024;

// Calls `readSome(done)` for the bytes after the first `done` until all n
// are in or the file ends, trying again after a signal. Returns how many.
template <typename ReadSome>
std::size_t readFully(std::size_t n, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = readSome(done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
} // namespace

BinaryFile::BinaryFile(int fd, bool buffered)
    : m_fd(fd)
{
    if (buffered) {
        m_buffer = std::make_unique<std::uint8_t[]>(BufferSize);
        m_next = m_end = m_buffer.get();
    }
}

BinaryFile::~BinaryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

BinaryFile::BinaryFile(BinaryFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_buffer(std::move(other.m_buffer))
    , m_copyBuffer(std::move(other.m_copyBuffer))
    , m_next(std::exchange(other.m_next, nullptr))
    , m_end(std::exchange(other.m_end, nullptr))
    , m_bufferStart(std::exchange(other.m_bufferStart, 0))
{
}

BinaryFile &BinaryFile::operator=(BinaryFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_buffer = std::move(other.m_buffer);
        m_copyBuffer = std::move(other.m_copyBuffer);
        m_next = std::exchange(other.m_next, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_bufferStart = std::exchange(other.m_bufferStart, 0);
    }
    return *this;
}

int BinaryFile::openFile(const std::string &path, int flags)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwErrno(errno, path);
    return fd;
}

BinaryFile BinaryFile::openRead(const std::string &path)
{
    // Never held up by a pipe or a device at the path: reading one fails.
    return BinaryFile(openFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY), true);
}

BinaryFile BinaryFile::readerOf(int fd)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        throwErrno(errno);
    return BinaryFile(own, true);
}

BinaryFile BinaryFile::create(const std::string &path)
{
    return BinaryFile(openFile(path, O_WRONLY | O_CREAT | O_TRUNC), false);
}

BinaryFile BinaryFile::createNew(const std::string &path)
{
    return BinaryFile(openFile(path, O_WRONLY | O_CREAT | O_EXCL), false);
}

BinaryFile BinaryFile::adoptForWriting(int fd)
{
    return BinaryFile(fd, false);
}

// Reads up to n bytes at the start of the buffer's place; fewer only at the
// end. Reads never move the descriptor's own offset, which a file sharing
// the descriptor may rely on.
std::size_t BinaryFile::readRaw(std::uint8_t *dst, std::size_t n)
{
    return readUpTo(m_bufferStart, reinterpret_cast<char *>(dst), n);
}

std::size_t BinaryFile::fill()
{
    m_bufferStart = position();
    const std::size_t got = readRaw(m_buffer.get(), BufferSize);
    m_next = m_buffer.get();
    m_end = m_next + got;
    return got;
}

std::uint8_t BinaryFile::readByteSlow()
{
    std::uint8_t byte;
    read(&byte, 1);
    return byte;
}

void BinaryFile::read(void *dst, std::size_t n)
{
    if (m_fd < 0)
        throwErrno(EBADF);
    auto *out = static_cast<std::uint8_t *>(dst);
    if (!m_buffer) {
        const std::size_t got = readRaw(out, n);
        m_bufferStart += static_cast<std::int64_t>(got);
        if (got != n)
            throw IoError(ReadBeyondEndOfFile);
        return;
    }

    std::size_t have = static_cast<std::size_t>(m_end - m_next);
    if (have >= n) {
        std::memcpy(out, m_next, n);
        m_next += n;
        return;
    }
    std::memcpy(out, m_next, have);
    m_next += have;
    out += have;
    n -= have;

    if (n >= BufferSize) {
        // Large blocks go straight to the caller's memory.
        m_bufferStart = position();
        const std::size_t got = readRaw(out, n);
        m_bufferStart += static_cast<std::int64_t>(got);
        m_next = m_end = m_buffer.get();
        if (got != n)
            throw IoError(ReadBeyondEndOfFile);
        return;
    }
    while (n > 0) {
        const std::size_t got = fill();
        if (got == 0)
            throw IoError(ReadBeyondEndOfFile);
        const std::size_t take = got < n ? got : n;
        std::memcpy(out, m_next, take);
        m_next += take;
        out += take;
        n -= take;
    }
}

void BinaryFile::copyTo(BinaryFile &target, std::int64_t count)
{
    if (m_fd < 0 || target.m_fd < 0)
        throwErrno(EBADF);
    struct stat st {};
    const bool toFile = ::fstat(target.m_fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool misaligned = (position() - target.position()) % PageSize != 0;
    if (toFile && misaligned && count > LargeCopy) {
        copyThroughMemory(target, count);
        return;
    }
    // Between files the kernel copies (or shares) blocks; into a pipe, a
    // socket or a device it hands the pages on without a copy of ours.
    const auto kernelCopy = [&](loff_t *from, std::size_t chunk) {
        return toFile ? ::copy_file_range(m_fd, from, target.m_fd, nullptr, chunk, 0)
                      : ::sendfile(target.m_fd, m_fd, from, chunk);
    };
    // The kernel reads at an offset of our choosing, so the bytes already in
    // the read buffer need not be handed back first.
    loff_t from = position();
    std::int64_t done = 0;
    while (done < count) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
        const ssize_t copied = kernelCopy(&from, chunk);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // Not between these files (another file system, a file opened
            // to append): both still stand where they were.
            if (done == 0
                && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF)) {
                copyThroughMemory(target, count);
                return;
            }
            seek(from);
            throwErrno(errno);
        }
        if (copied == 0) {
            seek(from);
            throw IoError(ReadBeyondEndOfFile);
        }
        done += copied;
        target.m_bufferStart += copied;
    }
    seek(from);
}

void BinaryFile::copyThroughMemory(BinaryFile &target, std::int64_t count)
{
    if (!m_copyBuffer)
        m_copyBuffer = std::make_unique<char[]>(CopyBlockSize);
    char *const block = m_copyBuffer.get();
    constexpr std::size_t BlockSize = CopyBlockSize;
    std::int64_t from = position();
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(count, BlockSize));
        const std::size_t got = readUpTo(from, block, want);
        target.write(block, got);
        from += static_cast<std::int64_t>(got);
        count -= static_cast<std::int64_t>(got);
        if (got < want) {
            seek(from);
            throw IoError(ReadBeyondEndOfFile);
        }
    }
    seek(from);
}

void BinaryFile::readAt(std::int64_t position, void *dst, std::size_t n) const
{
    if (readUpTo(position, static_cast<char *>(dst), n) < n)
        throw IoError(ReadBeyondEndOfFile);
}

std::size_t BinaryFile::readUpTo(std::int64_t position, char *dst, std::size_t n) const
{
    if (m_fd < 0)
        throwErrno(EBADF);
    return readFully(n, [&](std::size_t done) {
        return ::pread(m_fd, dst + done, n - done, static_cast<off_t>(position + static_cast<std::int64_t>(done)));
    });
}

std::int64_t BinaryFile::size() const
{
    if (m_fd < 0)
        throwErrno(EBADF);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throwErrno(errno);
    return st.st_size;
}

void BinaryFile::write(const void *src, std::size_t n)
{
    if (m_fd < 0)
        throwErrno(EBADF);
    const auto *in = static_cast<const std::uint8_t *>(src);
    while (n > 0) {
        const ssize_t put = ::write(m_fd, in, n);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        if (put == 0)
            throw IoError(DiskFull);
        in += put;
        m_bufferStart += put;
        n -= static_cast<std::size_t>(put);
    }
}

void BinaryFile::seek(std::int64_t target)
{
    if (m_fd < 0)
        throwErrno(EBADF);
    if (m_buffer && target >= m_bufferStart && target <= m_bufferStart + (m_end - m_buffer.get())) {
        m_next = m_buffer.get() + (target - m_bufferStart);
        return;
    }
    // A reader keeps its place itself; a writer writes at the descriptor's.
    if (m_buffer ? target < 0 : ::lseek(m_fd, static_cast<off_t>(target), SEEK_SET) < 0)
        throwErrno(m_buffer ? EINVAL : errno);
    m_bufferStart = target;
    m_next = m_end = m_buffer.get();
}

void BinaryFile::close()
{
    if (m_fd < 0)
        return;
    const int fd = std::exchange(m_fd, -1);
    m_buffer.reset();
    m_next = m_end = nullptr;
    if (::close(fd) != 0 && errno != EINTR)
        throwErrno(errno);
}

} // namespace quarn
