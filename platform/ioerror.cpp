#include "platform/ioerror.h"

#include "platform/paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace quarn {

namespace {

// The system errors behind the classic codes; the first of each code is the
// one a bare code stands for.
struct ClassicCode {
    int err;
    int code;
};
constexpr ClassicCode ClassicCodes[] = {
    {ENOENT, FileNotFound},     {ENOTDIR, InvalidFilename},  {EMFILE, TooManyOpenFiles}, {ENFILE, TooManyOpenFiles},
    {EACCES, FileAccessDenied}, {EPERM, FileAccessDenied},   {ENOSPC, DiskFull},         {EDQUOT, DiskFull},
};

int systemErrorOf(int code)
{
    if (code >= ReadBeyondEndOfFile)
        return 0;
    for (const ClassicCode &classic : ClassicCodes)
        if (classic.code == code)
            return classic.err;
    return code;
}

bool isFolder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string IoError::messageFor(int code)
{
    switch (code) {
    case FileNotFound: return "File not found";
    case InvalidFilename: return "Invalid filename";
    case TooManyOpenFiles: return "Too many open files";
    case FileAccessDenied: return "File access denied";
    case ReadBeyondEndOfFile: return "Read beyond end of file";
    case DiskFull: return "Disk full";
    case FileChanged: return "The archive has changed on disk since it was opened. Open it again.";
    case InvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

IoError::IoError(int code)
    : IoError(code, messageFor(code), systemErrorOf(code))
{
}

IoError::IoError(int code, const std::string &message, int systemError)
    : std::runtime_error(message)
    , m_code(code)
    , m_systemError(systemError)
{
}

void throwErrno(int err, const std::string &path)
{
    if (err == ENOENT && !path.empty() && !isFolder(folderOf(path)))
        throw IoError(InvalidFilename, IoError::messageFor(InvalidFilename), err);
    for (const ClassicCode &classic : ClassicCodes)
        if (classic.err == err)
            throw IoError(classic.code, IoError::messageFor(classic.code), err);
    // Every other system error keeps its own number, and its message is
    // always the generic one, even where the number happens to collide
    // with one of the mapped codes (EIO is 5, EINTR is 4).
    throw IoError(err, "I/O error " + std::to_string(err), err);
}

} // namespace quarn
