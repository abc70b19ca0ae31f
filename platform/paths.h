#pragma once

#include <string>

namespace quarn {

// The folder part of a path: everything before its last '/', "/" for a file
// in the file system's root, "." for a bare file name.
std::string folderOf(const std::string &path);

// The file name part of a path: everything after its last '/'.
std::string fileNameOf(const std::string &path);

struct PathSplit {
    std::string folder;
    std::string fileName;
};

// Splits the path of an existing file into its folder and file name, and
// confirms both: the folder must still be there to be entered and the file
// must still be a regular file in it. Otherwise throws the IoError of the
// file layer. The process's current folder is never changed.
PathSplit splitExistingFile(const std::string &path);

// Creates `path` and every missing folder above it, outermost first. A folder
// that cannot be created is passed over: whatever needed it fails later with
// an error of its own.
void createFolders(const std::string &path) noexcept;

} // namespace quarn
