#include "mount/picturefile.h"

#include "platform/ioerror.h"
#include "preview/pngwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace quarn {

namespace {

// A file open for reading and writing that no name leads to. The mount
// serves from "/", so only an absolute TMPDIR is taken.
int unnamedFile()
{
    const char *variable = std::getenv("TMPDIR");
    const std::string folder = variable && variable[0] == '/' ? variable : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a name of its own, gone at once.
        std::string path = folder + "/rez-picture-XXXXXX";
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(path.c_str());
    }
    if (fd < 0)
        throwErrno(errno);
    return fd;
}

} // namespace

PictureFile::PictureFile(PictureRows &rows)
    : m_file(BinaryFile::adoptForWriting(unnamedFile()))
{
    writePng(rows, m_file);
    m_size = m_file.size();
}

ssize_t PictureFile::read(std::int64_t offset, char *buffer, std::size_t count) const
{
    if (offset >= m_size)
        return 0;
    const auto want = static_cast<std::size_t>(std::min(static_cast<std::int64_t>(count), m_size - offset));
    try {
        m_file.readAt(offset, buffer, want);
    } catch (const IoError &) {
        return -EIO;
    }
    return static_cast<ssize_t>(want);
}

} // namespace quarn
