#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The folder part of a path: everything before its last '/', "/" for a file
// in the file system's root, "." for a bare file name.
std::string folderOf(const std::string &path);

// The file name part of a path: everything after its last '/'.
std::string fileNameOf(const std::string &path);

// `folder`, one '/', then `name`: the one way this program joins a folder
// and what lies in it.
std::string joinPath(std::string_view folder, std::string_view name);

struct PathSplit {
    std::string folder;
    std::string fileName;
};

// Splits the path of an existing file into its folder and file name, and
// confirms both: the folder must still be there to be entered and the file
// must still be a regular file in it. Otherwise throws the IoError of the
// file layer. The process's current folder is never changed.
PathSplit splitExistingFile(const std::string &path);

// Creates `path` and every missing folder above it, outermost first, each
// from its parent. A folder that cannot be created is passed over: whatever
// needed it fails later with an error of its own.
void createFolders(const std::string &path) noexcept;

// What tells one file from every other: its device and inode, whatever
// path or link leads to it.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of the file at `path`, or nothing when there is none.
std::optional<FileIdentity> identityOf(const std::string &path);

// Gives `from` the name `to` unless a file of that name exists; returns
// false then, and nothing has changed. Other failures throw IoError.
bool renameNoReplace(const std::string &from, const std::string &to);

// Gives `from` the name `to`, replacing what had it in one step. Throws
// IoError.
void replaceFile(const std::string &from, const std::string &to);

// Removes a file if it is there; for cleaning up, so it never fails.
void removeFile(const std::string &path) noexcept;

} // namespace quarn
