#include "platform/binaryfile.h"

#include "platform/ioerror.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace quarn {

namespace {
constexpr std::size_t BufferSize = 64 * 1024;
}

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
        m_next = std::exchange(other.m_next, nullptr);
        m_end = std::exchange(other.m_end, nullptr);
        m_bufferStart = std::exchange(other.m_bufferStart, 0);
    }
    return *this;
}

BinaryFile BinaryFile::openRead(const std::string &path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwErrno(errno, path);
    return BinaryFile(fd, true);
}

BinaryFile BinaryFile::create(const std::string &path)
{
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwErrno(errno, path);
    return BinaryFile(fd, false);
}

// Reads up to n bytes at the file's own offset; fewer only at the end.
std::size_t BinaryFile::readRaw(std::uint8_t *dst, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(m_fd, dst + done, n - done);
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
        if (readRaw(out, n) != n)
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

std::int32_t BinaryFile::readInt32()
{
    std::uint8_t b[4];
    read(b, 4);
    return static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8
                                     | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
}

std::uint16_t BinaryFile::readUInt16()
{
    std::uint8_t b[2];
    read(b, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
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
    if (::lseek(m_fd, static_cast<off_t>(target), SEEK_SET) < 0)
        throwErrno(errno);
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
