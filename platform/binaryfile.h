#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarn {

// A file of 1-byte records with I/O checking: every operation either does
// all that was asked or throws IoError. Reads are buffered, so reading a
// name a byte at a time costs no system call per byte; a read past the end
// still fails exactly where an unbuffered read would. The file is closed by
// the destructor on every path out, errors included. A reader keeps its own
// place in the file; a writer writes at the descriptor's.
class BinaryFile {
public:
    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(BinaryFile &&other) noexcept;
    BinaryFile &operator=(BinaryFile &&other) noexcept;
    BinaryFile(const BinaryFile &) = delete;
    BinaryFile &operator=(const BinaryFile &) = delete;

    // Opens an existing file for reading only.
    static BinaryFile openRead(const std::string &path);
    // A reader of its own of the file open at `fd`, which it duplicates:
    // reads never move the descriptor's offset, so any number of readers
    // may share one file.
    static BinaryFile readerOf(int fd);
    // Creates a file, or truncates an existing one to length 0, for writing.
    static BinaryFile create(const std::string &path);
    // Creates a file that must not exist yet (EEXIST otherwise), for writing.
    static BinaryFile createNew(const std::string &path);
    // Takes over a descriptor opened for writing; the file closes it.
    static BinaryFile adoptForWriting(int fd);

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Reads exactly n bytes; fewer is a failure (ReadBeyondEndOfFile).
    void read(void *dst, std::size_t n);
    std::uint8_t readByte()
    {
        if (m_next < m_end)
            return *m_next++;
        return readByteSlow();
    }
    // Reads exactly n bytes at `position`, leaving the file's own position
    // where it is; fewer is a failure (ReadBeyondEndOfFile). Several threads
    // may read at once this way.
    void readAt(std::int64_t position, void *dst, std::size_t n) const;
    // Writes exactly n bytes; a short write is DiskFull.
    void write(const void *src, std::size_t n);

    // Copies `count` bytes from this file's position to `target`'s position,
    // moving both on. The kernel copies into a file where the file systems
    // allow it and where it is quicker, and hands the pages on into a pipe,
    // a socket or a device; otherwise the bytes pass through memory. When
    // the file ends first, what there was is copied and ReadBeyondEndOfFile
    // thrown.
    void copyTo(BinaryFile &target, std::int64_t count);

    // The file's length in bytes.
    std::int64_t size() const;

    // Moves to an absolute position. Past the end is allowed; the next read
    // fails. Before the start fails with the system's own error.
    void seek(std::int64_t position);
    void skip(std::int64_t count) { seek(position() + count); }
    std::int64_t position() const { return m_bufferStart + (m_next - m_buffer.get()); }

    // Closes the file, throwing if the system reports a failure.
    void close();

private:
    BinaryFile(int fd, bool buffered);
    static int openFile(const std::string &path, int flags);
    void copyThroughMemory(BinaryFile &target, std::int64_t count);
    // As many of n bytes at `position` as the file holds.
    std::size_t readUpTo(std::int64_t position, char *dst, std::size_t n) const;
    std::uint8_t readByteSlow();
    std::size_t fill();
    std::size_t readRaw(std::uint8_t *dst, std::size_t n);

    int m_fd = -1;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::unique_ptr<char[]> m_copyBuffer; // for copies that pass through memory
    std::uint8_t *m_next = nullptr; // next unread byte of the buffer
    std::uint8_t *m_end = nullptr;  // end of the valid bytes in the buffer
    std::int64_t m_bufferStart = 0; // file offset of m_buffer[0]
};

} // namespace quarn
