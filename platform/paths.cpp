/*
 * Takes paths apart and joins them as text, and wraps the system calls that check, rename or
 * remove what they name. Failures become IoError through throwErrno, except where a function
 * reports them by its result or, as in createFolders and removeFile, drops them.
 */
#include "platform/paths.h"

#include "platform/folder.h"
#include "platform/ioerror.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
std::string folderOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string fileNameOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    // An empty folder also gets the slash, giving "/name"; pass "." for the current folder, as
    // folderOf does.
    if (!path.ends_with('/'))
        path += '/';
    path += name;
    return path;
}

PathSplit splitExistingFile(const std::string &path)
{
    PathSplit split{folderOf(path), fileNameOf(path)};

    struct stat st {};
    // A missing folder is passed on as ENOTDIR, so the caller sees InvalidFilename, not
    // FileNotFound.
    if (::stat(split.folder.c_str(), &st) != 0)
        throwErrno(errno == ENOENT ? ENOTDIR : errno);
    if (!S_ISDIR(st.st_mode))
        throw IoError(InvalidFilename);
    if (::access(split.folder.c_str(), X_OK) != 0)
        throwErrno(errno);

    if (::stat(path.c_str(), &st) != 0)
        throwErrno(errno, path);
    // A folder or device at the path counts as no file at all.
    if (!S_ISREG(st.st_mode))
        throw IoError(FileNotFound);
    return split;
}

void createFolders(const std::string &path) noexcept
{
    // An exception leaving a noexcept function would end the program.
    try {
        Folder::openCreating(path);
    } catch (...) {
    }
}

std::optional<FileIdentity> identityOf(const std::string &path)
{
    struct stat st {};
    // stat follows links, so a link and its target compare equal.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool renameNoReplace(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // These two errors mean the flag or the call is unsupported, not that the rename itself was
    // refused.
    if (errno != EINVAL && errno != ENOSYS)
        throwErrno(errno, to);
    // A file system that cannot promise not to replace: look first.
    if (::access(to.c_str(), F_OK) == 0 || errno != ENOENT)
        return false;
    replaceFile(from, to);
    return true;
}

void replaceFile(const std::string &from, const std::string &to)
{
    // Passing `to` lets a missing target folder be reported as InvalidFilename.
    if (::rename(from.c_str(), to.c_str()) != 0)
        throwErrno(errno, to);
}

void removeFile(const std::string &path) noexcept
{
    ::unlink(path.c_str());
}

} // namespace quarn
