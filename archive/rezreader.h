#pragma once

#include "archive/entryrecord.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quarn {

class BinaryFile;
class DirectoryNode;
class DirectoryTree;

// How the reader tells the user that a file is not an archive: a message box
// in the program, a line on standard error in the tools.
class MessageSink {
public:
    virtual void showError(const std::string &text) = 0;

protected:
    ~MessageSink() = default;
};

// An archive the reader refuses to go on reading, though no file operation
// failed: its directories repeat or nest without end.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char *NotRezFileMessage = "That is not a Quarn Rez file!";

// Far above any real archive, and low enough that an archive whose
// directories name each other over and over is stopped within a second and
// about a hundred megabytes.
inline constexpr int MaxDirectories = 1'000'000;
inline constexpr int MaxDirectoriesAndEntries = 10'000'000;

// Reads the archive at `path` into `tree`. Returns false, after telling
// `messages`, when the file has no signature; then nothing has changed.
// Sets `archivePath` only when the whole archive was read. Any failure of a
// file operation throws IoError; from the moment the tree was cleared the
// tree keeps what was read before the failure.
bool OpenArchive(const std::string &path, DirectoryTree &tree, std::string &archivePath, MessageSink &messages);

// Reads the directory at `position` with an extent of `size` bytes into
// `node`, and its sub-directories below it, depth first in archive order.
void WalkDirectory(BinaryFile &file, std::int32_t position, std::int32_t size, DirectoryNode *node,
                   DirectoryTree &tree);

// A name: the bytes up to the next NUL, which is consumed. At most 255 bytes
// are kept; a longer name is read on to its NUL all the same.
FixedText<255> ReadCString(BinaryFile &file);

// A type tag: 4 bytes, stored back to front and padded with NULs.
FixedText<4> ReadTypeTag(BinaryFile &file);

} // namespace quarn
