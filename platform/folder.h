#pragma once

#include <string>

namespace quarn {

// An open folder. Files and folders are made in it by name, relative to the
// folder itself, so that a long chain of folders costs one step per folder
// and no path is looked up twice.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // Opens the folder at `path`. Throws IoError.
    static Folder open(const std::string &path);
    // Opens the folder at `path`, creating it and every missing folder above
    // it first. Throws IoError.
    static Folder openCreating(const std::string &path);

    // Opens the folder `name` in this one, creating it when missing. An
    // existing link to a folder is followed, as the user may have set it up.
    // Throws IoError.
    Folder child(const std::string &name) const;

    // A second handle on the same folder, for another thread. Throws IoError.
    Folder duplicate() const;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The path it was opened by, for messages; with a trailing '/'.
    const std::string &path() const { return m_path; }

private:
    Folder(int fd, std::string path);

    int m_fd = -1;
    std::string m_path;
};

} // namespace quarn
