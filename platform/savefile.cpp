#include "platform/savefile.h"

#include "platform/ioerror.h"
#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <utility>

namespace quarn {

namespace {

// Hidden names of our own for files not yet complete; unique within the
// process (threads write pictures side by side) and, by the process id,
// between processes.
std::string temporaryName()
{
    static std::atomic<unsigned> next{0};
    return ".quarnrip-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".part";
}

bool noUnnamedFiles(int err)
{
    // The file system (or an old kernel) cannot make a file without a name.
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

} // namespace

SaveFile::SaveFile(const Folder &folder, std::string name)
    : m_folderFd(folder.fd())
    , m_folderPath(folder.path())
    , m_name(std::move(name))
{
    create();
}

SaveFile::SaveFile(const std::string &path)
    : m_ownFolder(Folder::open(folderOf(path)))
    , m_folderFd(m_ownFolder.fd())
    , m_folderPath(m_ownFolder.path())
    , m_name(fileNameOf(path))
{
    create();
}

SaveFile::~SaveFile()
{
    discard();
}

SaveFile::SaveFile(SaveFile &&other) noexcept
    : m_ownFolder(std::move(other.m_ownFolder))
    , m_folderFd(other.m_folderFd)
    , m_folderPath(std::move(other.m_folderPath))
    , m_name(std::move(other.m_name))
    , m_file(std::move(other.m_file))
    , m_temporary(std::move(other.m_temporary))
    , m_done(std::exchange(other.m_done, true))
{
}

SaveFile &SaveFile::operator=(SaveFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_ownFolder = std::move(other.m_ownFolder);
        m_folderFd = other.m_folderFd;
        m_folderPath = std::move(other.m_folderPath);
        m_name = std::move(other.m_name);
        m_file = std::move(other.m_file);
        m_temporary = std::move(other.m_temporary);
        m_done = std::exchange(other.m_done, true);
    }
    return *this;
}

void SaveFile::create()
{
    int fd = ::openat(m_folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && noUnnamedFiles(errno)) {
        for (int attempt = 0; fd < 0; ++attempt) {
            m_temporary = temporaryName();
            fd = ::openat(m_folderFd, m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
                m_temporary.clear();
                break;
            }
        }
    }
    if (fd < 0)
        throwErrno(errno, m_folderPath + m_name);
    m_file = BinaryFile::adoptForWriting(fd);
}

int SaveFile::linkUnnamed(const std::string &name) const
{
    // Linking the descriptor itself spares the kernel a walk through /proc;
    // a kernel that allows that only to the privileged says ENOENT.
    if (::linkat(m_file.fd(), "", m_folderFd, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL)
        return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(m_file.fd());
    return ::linkat(AT_FDCWD, self.c_str(), m_folderFd, name.c_str(), AT_SYMLINK_FOLLOW);
}

bool SaveFile::commitIfNew()
{
    if (m_temporary.empty()) {
        // A link to the unnamed file is refused when the name is taken.
        if (linkUnnamed(m_name) != 0) {
            if (errno == EEXIST)
                return false;
            throwErrno(errno, m_folderPath + m_name);
        }
        try {
            m_file.close();
        } catch (...) {
            ::unlinkat(m_folderFd, m_name.c_str(), 0);
            throw;
        }
        m_done = true;
        return true;
    }

    m_file.close();
    if (::renameat2(m_folderFd, m_temporary.c_str(), m_folderFd, m_name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS)
            throwErrno(errno, m_folderPath + m_name);
        // A file system that cannot promise not to replace: a second link
        // is refused when the name is taken, just the same.
        if (::linkat(m_folderFd, m_temporary.c_str(), m_folderFd, m_name.c_str(), 0) != 0) {
            if (errno == EEXIST)
                return false;
            throwErrno(errno, m_folderPath + m_name);
        }
        ::unlinkat(m_folderFd, m_temporary.c_str(), 0);
    }
    m_done = true;
    return true;
}

void SaveFile::commit()
{
    // Only a file, or a link to one, is replaced: taking the name of a
    // device, a pipe or a socket (/dev/null, or /dev/stdout's link to one)
    // would break whatever else uses it.
    struct stat there {};
    if (::fstatat(m_folderFd, m_name.c_str(), &there, 0) == 0 && !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode))
        throw IoError(EEXIST, "Not a regular file", 0);
    // Nor a link into /proc (/dev/stdout, /dev/fd/N): it stands for an open
    // file of whoever looks, not for a file of its own.
    char target[16];
    const ssize_t length = ::readlinkat(m_folderFd, m_name.c_str(), target, sizeof target);
    if (length >= 6 && std::string_view(target, 6) == "/proc/")
        throw IoError(EEXIST, "Not a regular file", 0);

    if (m_temporary.empty()) {
        // Give the unnamed file a hidden name first; a rename then replaces
        // whatever has the real name in one step.
        for (int attempt = 0;; ++attempt) {
            std::string temporary = temporaryName();
            if (linkUnnamed(temporary) == 0) {
                m_temporary = std::move(temporary);
                break;
            }
            if (errno != EEXIST || attempt >= 100)
                throwErrno(errno, m_folderPath + m_name);
        }
    }
    if (m_file.isOpen())
        m_file.close();
    if (::renameat(m_folderFd, m_temporary.c_str(), m_folderFd, m_name.c_str()) != 0)
        throwErrno(errno, m_folderPath + m_name);
    m_done = true;
}

void SaveFile::discard() noexcept
{
    if (m_done)
        return;
    m_done = true;
    m_file = BinaryFile();
    if (!m_temporary.empty())
        ::unlinkat(m_folderFd, m_temporary.c_str(), 0);
}

void saveBytes(const std::string &path, const void *bytes, std::size_t size)
{
    SaveFile file(path);
    file.file().write(bytes, size);
    file.commit();
}

} // namespace quarn
