#pragma once

#include "platform/binaryfile.h"
#include "platform/folder.h"

#include <string>

namespace quarn {

// A file that gets its name only once it is complete. It is created with no
// name at all where the file system allows (O_TMPFILE), so that a crash or a
// kill leaves nothing behind; elsewhere under a hidden temporary name that is
// created exclusively. Either way no link standing at the name is ever
// written through: the name is given by a link or a rename of the finished
// file. Dropped without commit, the file is removed.
class SaveFile {
public:
    // A file to be named `name` in `folder`. Throws IoError.
    SaveFile(const Folder &folder, std::string name);
    // A file to be named `path`, in that path's folder. Throws IoError.
    explicit SaveFile(const std::string &path);
    ~SaveFile();
    SaveFile(SaveFile &&other) noexcept;
    SaveFile &operator=(SaveFile &&other) noexcept;
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    BinaryFile &file() { return m_file; }
    const std::string &name() const { return m_name; }
    // The folder the file is named in.
    int folderFd() const { return m_folderFd; }

    // Gives the file its name unless something has that name already:
    // returns false then, and the file stays unnamed. Throws IoError.
    bool commitIfNew();
    // Gives the file its name, replacing in one step the file that had it
    // (a link to a file is replaced, never followed). A device, pipe or
    // socket of that name is not replaced: IoError "Not a regular file".
    // Throws IoError.
    void commit();
    // Removes the file now.
    void discard() noexcept;

private:
    void create();
    // Links the unnamed file as `name`; returns -1 with errno set when it cannot.
    int linkUnnamed(const std::string &name) const;

    Folder m_ownFolder; // when made from a path
    int m_folderFd = -1;
    std::string m_folderPath; // for messages
    std::string m_name;
    BinaryFile m_file;
    std::string m_temporary; // the hidden name, where the file system has no unnamed files
    bool m_done = false;
};

// Writes `bytes` as the file `path`, replacing what had that name. Throws IoError.
void saveBytes(const std::string &path, const void *bytes, std::size_t size);

} // namespace quarn
