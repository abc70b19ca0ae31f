#pragma once

#include "archive/entryrecord.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace quarn {

class BinaryFile;
class OpenArchive;

// An archive the reader refuses to go on reading, though no file operation
// failed: its directories repeat or nest without end.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *NotRezFileMessage = "That is not a Quarn Rez file!";
// An archive's positions are signed 32-bit numbers: a larger file is none.
inline constexpr const char *TooLargeMessage = "This archive is larger than 2 GiB, which REZ archives cannot be.";

// Bounds on the work one open may do. A real archive reads each directory
// byte once, so the bytes of directory entries walked stay below the file's
// size; an archive whose directories name one extent over and over is
// stopped once they pass a small multiple of it (with a floor for tiny
// files). The counts are a backstop far above any real archive.
inline constexpr std::int64_t WalkBytesPerFileByte = 8;
inline constexpr std::int64_t WalkBytesFloor = 4 << 20;
inline constexpr int MaxDirectories = 1'000'000;
inline constexpr int MaxDirectoriesAndEntries = 10'000'000;

// What became of one open.
struct OpenResult {
    enum class Status {
        Opened,       // the whole archive was read into `archive`'s tree
        NotAnArchive, // no signature; nothing was read, and there is no `archive`
        Damaged,      // reading stopped at `failure`; the tree holds what came before it
    };
    Status status = Status::NotAnArchive;
    std::shared_ptr<const OpenArchive> archive;
    std::exception_ptr failure;

    std::string failureMessage() const;
};

// Reads the archive at `path` into a fresh tree, depth first in archive
// order. A failure before the header has been read and accepted (the file
// cannot be opened, or ends inside the header) throws IoError: then there is
// no archive. The archive holds the file open from then on; on every other
// path out it is closed.
OpenResult openArchive(const std::string &path);

// A name: the bytes up to the next NUL, which is consumed. At most 255 bytes
// are kept; a longer name is read on to its NUL all the same.
FixedText<rez::MaxNameBytes> readCString(BinaryFile &file);

// A type tag: 4 bytes, stored back to front and padded with NULs.
FixedText<rez::TypeTagCapacity> readTypeTag(BinaryFile &file);

} // namespace quarn
