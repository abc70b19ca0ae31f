#include "platform/ioerror.h"

#include "platform/paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace quarn {

std::string IoError::messageFor(int code)
{
    switch (code) {
    case FileNotFound: return "File not found";
    case InvalidFilename: return "Invalid filename";
    case TooManyOpenFiles: return "Too many open files";
    case FileAccessDenied: return "File access denied";
    case ReadBeyondEndOfFile: return "Read beyond end of file";
    case DiskFull: return "Disk full";
    case InvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

IoError::IoError(int code)
    : std::runtime_error(messageFor(code))
    , m_code(code)
{
}

IoError::IoError(int code, const std::string &message)
    : std::runtime_error(message)
    , m_code(code)
{
}

static bool isFolder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void throwErrno(int err, const std::string &path)
{
    switch (err) {
    case ENOENT:
        if (!path.empty() && !isFolder(folderOf(path)))
            throw IoError(InvalidFilename);
        throw IoError(FileNotFound);
    case ENOTDIR: throw IoError(InvalidFilename);
    case EMFILE:
    case ENFILE: throw IoError(TooManyOpenFiles);
    case EACCES:
    case EPERM: throw IoError(FileAccessDenied);
    case ENOSPC:
    case EDQUOT: throw IoError(DiskFull);
    default:
        // Every other system error keeps its own number, and its message is
        // always the generic one, even where the number happens to collide
        // with one of the mapped codes (EIO is 5, EINTR is 4).
        throw IoError(err, "I/O error " + std::to_string(err));
    }
}

} // namespace quarn
