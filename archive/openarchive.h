#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

struct stat;

namespace quarn {

class BinaryFile;
class DirectoryTree;

// What a file on disk was at one moment: which file it is, how long, and
// when its bytes and its inode last changed. Rewriting a file in place and
// putting its modification time back still moves the change time.
struct ArchiveIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    timespec modified{};
    timespec changed{};

    static ArchiveIdentity of(const struct stat &st);
    friend bool operator==(const ArchiveIdentity &a, const ArchiveIdentity &b);
};

// An archive that has been read: the descriptor it was read through, held
// open for as long as the value lives, what the file was then, the path it
// was opened by and the tree read from it. Everything that reads entry bytes
// goes through it, so that bytes are only ever read from the file the tree
// describes; once that file is replaced, truncated, rewritten or removed,
// every read fails with IoError(FileChanged).
class OpenArchive {
public:
    OpenArchive(int fd, const ArchiveIdentity &identity, std::shared_ptr<DirectoryTree> tree);
    ~OpenArchive();
    OpenArchive(const OpenArchive &) = delete;
    OpenArchive &operator=(const OpenArchive &) = delete;

    // The path as it was given, for showing; the root's text.
    const std::string &path() const;
    // The same made absolute when the archive was read.
    const std::string &absolutePath() const { return m_absolutePath; }
    const DirectoryTree &tree() const { return *m_tree; }
    std::shared_ptr<const DirectoryTree> sharedTree() const { return m_tree; }
    const ArchiveIdentity &identity() const { return m_identity; }
    int fd() const { return m_fd; }

    // Whether `size` bytes from `position` lie within the archive as read.
    bool holds(std::int64_t position, std::int64_t size) const;

    // How far unchanged() looks: at the file alone (its size and times, one
    // call to the system), or also at whether its path still names it.
    enum class Look { File, FileAndPath };
    // Whether the file is still as it was read, and (looking that far) still
    // the one its path names. Never throws.
    bool unchanged(Look look = Look::FileAndPath) const;
    // Throws IoError(FileChanged) unless unchanged(look).
    void checkUnchanged(Look look = Look::FileAndPath) const;

    // A reader of its own over the archive, after checkUnchanged(look). One
    // that goes on reading through the descriptor once the path names
    // another file still reads this archive's bytes: a long run that has
    // looked at the path once may look at the file alone from then on.
    BinaryFile reader(Look look = Look::FileAndPath) const;

    // The same file without the tree, for a reader that keeps an index of
    // its own and would rather give the tree's memory back. Throws IoError.
    std::shared_ptr<const OpenArchive> withoutTree() const;
    // The tree, for one that goes on to change it, when nobody but `archive`
    // holds the archive and nobody else its tree; `archive` is then the same
    // file without it. Otherwise null, and `archive` as it was. Throws IoError.
    static std::shared_ptr<DirectoryTree> takeTree(std::shared_ptr<const OpenArchive> &archive);

private:
    int m_fd;
    ArchiveIdentity m_identity;
    std::string m_absolutePath; // the process may change its folder
    std::shared_ptr<DirectoryTree> m_tree;
};

using ArchivePtr = std::shared_ptr<const OpenArchive>;

} // namespace quarn
