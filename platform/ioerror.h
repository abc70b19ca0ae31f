#pragma once

#include <stdexcept>
#include <string>

namespace quarn {

// The I/O error of the file layer. Codes below 100 are the system's own
// error numbers, except for the few that are mapped to the classic
// "file not found" family; 100 and 101 mean a short read and a short write,
// 102 a file changed on disk since it was opened.
// The messages are the window's; systemError() keeps the system's own
// number for those who tell the failure in the system's words (rez).
class IoError : public std::runtime_error {
public:
    // The system error is the one the code stands for (ENOENT for
    // FileNotFound, ENOTDIR for InvalidFilename, ...), 0 for a short read
    // or write.
    explicit IoError(int code);
    IoError(int code, const std::string &message, int systemError = 0);

    int code() const noexcept { return m_code; }
    // The errno value behind the failure, or 0 when there is none.
    int systemError() const noexcept { return m_systemError; }

    static std::string messageFor(int code);

private:
    int m_code;
    int m_systemError;
};

enum IoCode : int {
    FileNotFound = 2,
    InvalidFilename = 3,
    TooManyOpenFiles = 4,
    FileAccessDenied = 5,
    ReadBeyondEndOfFile = 100,
    DiskFull = 101,
    // The file being read is no longer the one that was opened.
    FileChanged = 102,
    InvalidNumericInput = 106,
};

// Throws the IoError that stands for errno value `err`. When `path` is given
// (opening or creating a file), a missing file is told apart from a missing
// folder by looking at the folder that should hold it.
[[noreturn]] void throwErrno(int err, const std::string &path = {});

} // namespace quarn
