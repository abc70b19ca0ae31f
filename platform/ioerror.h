#pragma once

#include <stdexcept>
#include <string>

namespace quarn {

// The I/O error of the file layer. Codes below 100 are the system's own
// error numbers, except for the few that are mapped to the classic
// "file not found" family; 100 and 101 mean a short read and a short write.
class IoError : public std::runtime_error {
public:
    explicit IoError(int code);
    IoError(int code, const std::string &message);

    int code() const noexcept { return m_code; }

    static std::string messageFor(int code);

private:
    int m_code;
};

enum IoCode : int {
    FileNotFound = 2,
    InvalidFilename = 3,
    TooManyOpenFiles = 4,
    FileAccessDenied = 5,
    ReadBeyondEndOfFile = 100,
    DiskFull = 101,
    InvalidNumericInput = 106,
};

// Throws the IoError that stands for errno value `err`. When `path` is given
// (opening or creating a file), a missing file is told apart from a missing
// folder by looking at the folder that should hold it.
[[noreturn]] void throwErrno(int err, const std::string &path = {});

} // namespace quarn
