/*
 * Opens and creates directories through descriptors, each owned and closed by one Folder.
 * openCreating tries the whole path first and, only when that is missing, walks it by calling
 * child for one part after another. The path kept beside the descriptor goes into error messages,
 * not into lookups here.
 */
#include "platform/folder.h"

#include "platform/ioerror.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quarn {

namespace {

std::string withSlash(std::string path)
{
    if (!path.ends_with('/'))
        path += '/';
    return path;
}

// O_DIRECTORY makes anything but a folder fail; an open interrupted by a signal is tried again.
int openFolderAt(int at, const char *name)
{
    int fd;
    do
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

Folder::Folder(int fd, std::string path)
    : m_fd(fd)
    , m_path(withSlash(std::move(path)))
{
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Folder::Folder(Folder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Leaves -1 behind, so the other destructor does not close this descriptor.
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Folder Folder::open(const std::string &path)
{
    const int fd = openFolderAt(AT_FDCWD, path.empty() ? "." : path.c_str());
    if (fd < 0)
        throwErrno(errno, path);
    return Folder(fd, path.empty() ? "." : path);
}

Folder Folder::openCreating(const std::string &path)
{
    const int fd = openFolderAt(AT_FDCWD, path.empty() ? "." : path.c_str());
    if (fd >= 0)
        return Folder(fd, path.empty() ? "." : path);
    // Creating folders only helps against a missing one; other errors are reported as they are.
    if (errno != ENOENT)
        throwErrno(errno, path);

    // Down from the outermost part of the path that is there, one folder at
    // a time from its parent.
    std::string::size_type from = 0;
    Folder folder = path.starts_with('/') ? Folder::open("/") : Folder::open(".");
    if (path.starts_with('/'))
        from = 1;
    while (from < path.size()) {
        auto slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        // Empty parts are skipped: "a//b/" asks for "a", then "b".
        if (slash > from) {
            Folder next = folder.child(path.substr(from, slash - from));
            folder = std::move(next);
        }
        from = slash + 1;
    }
    // The walk would leave "./a/b/" for "a/b"; messages should show the caller's spelling.
    folder.m_path = withSlash(path);
    return folder;
}

Folder Folder::duplicate() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throwErrno(errno);
    return Folder(fd, m_path);
}

Folder Folder::child(const std::string &name) const
{
    int fd = openFolderAt(m_fd, name.c_str());
    if (fd < 0 && errno == ENOENT) {
        // EEXIST means the name appeared after the failed open; the second open then decides
        // whether it is a folder.
        if (::mkdirat(m_fd, name.c_str(), 0777) != 0 && errno != EEXIST)
            throwErrno(errno, m_path + name);
        fd = openFolderAt(m_fd, name.c_str());
    }
    if (fd < 0)
        throwErrno(errno, m_path + name);
    return Folder(fd, m_path + name);
}

} // namespace quarn
