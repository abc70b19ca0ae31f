#include "platform/paths.h"

#include "platform/ioerror.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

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

PathSplit splitExistingFile(const std::string &path)
{
    PathSplit split{folderOf(path), fileNameOf(path)};

    struct stat st {};
    if (::stat(split.folder.c_str(), &st) != 0)
        throwErrno(errno == ENOENT ? ENOTDIR : errno);
    if (!S_ISDIR(st.st_mode))
        throw IoError(InvalidFilename);
    if (::access(split.folder.c_str(), X_OK) != 0)
        throwErrno(errno);

    if (::stat(path.c_str(), &st) != 0)
        throwErrno(errno, path);
    if (!S_ISREG(st.st_mode))
        throw IoError(FileNotFound);
    return split;
}

void createFolders(const std::string &path) noexcept
{
    // Walk the path from the outside in; mkdir of an existing folder fails
    // with EEXIST, which is just as good as success here.
    std::string::size_type from = path.starts_with('/') ? 1 : 0;
    while (from <= path.size()) {
        auto slash = path.find('/', from);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > from) {
            const std::string prefix = path.substr(0, slash);
            ::mkdir(prefix.c_str(), 0777);
        }
        from = slash + 1;
    }
}

} // namespace quarn
