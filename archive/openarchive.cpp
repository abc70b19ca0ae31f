/*
 * Ties a descriptor and a directory tree to the identity the archive file had when it was read.
 * Readers are handed out only after the file's present state has been compared with that identity.
 * An archive can also give up its tree, leaving a replacement with a duplicated descriptor and a
 * bare root.
 */
#include "archive/openarchive.h"

#include "archive/directorytree.h"
#include "platform/binaryfile.h"
#include "platform/ioerror.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {
bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string madeAbsolute(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}
} // namespace

ArchiveIdentity ArchiveIdentity::of(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), st.st_mtim, st.st_ctim};
}

bool operator==(const ArchiveIdentity &a, const ArchiveIdentity &b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified
        && a.changed == b.changed;
}

OpenArchive::OpenArchive(int fd, const ArchiveIdentity &identity, std::shared_ptr<DirectoryTree> tree)
    : m_fd(fd)
    , m_identity(identity)
    , m_absolutePath(madeAbsolute(tree->root().text()))
    , m_tree(std::move(tree))
{
}

OpenArchive::~OpenArchive()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const std::string &OpenArchive::path() const
{
    return m_tree->root().text();
}

bool OpenArchive::holds(std::int64_t position, std::int64_t size) const
{
    // Subtracting avoids the overflow that position + size could cause. In a file of 100 bytes,
    // position 90 allows size 10 but not 11.
    return position >= 0 && size >= 0 && position <= m_identity.size && size <= m_identity.size - position;
}

bool OpenArchive::unchanged(Look look) const
{
    struct stat now {};
    if (::fstat(m_fd, &now) != 0 || !(ArchiveIdentity::of(now) == m_identity))
        return false;
    if (look == Look::File)
        return true;
    // Device and inode are enough here: fstat() has just matched size and times for the same file.
    struct stat named {};
    return ::stat(m_absolutePath.c_str(), &named) == 0 && static_cast<std::uint64_t>(named.st_dev) == m_identity.device
        && static_cast<std::uint64_t>(named.st_ino) == m_identity.inode;
}

void OpenArchive::checkUnchanged(Look look) const
{
    if (!unchanged(look))
        throw IoError(FileChanged);
}

BinaryFile OpenArchive::reader(Look look) const
{
    checkUnchanged(look);
    return BinaryFile::readerOf(m_fd);
}

std::shared_ptr<const OpenArchive> OpenArchive::withoutTree() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        throwErrno(errno);
    auto copy = std::make_shared<OpenArchive>(fd, m_identity, std::make_shared<DirectoryTree>(path()));
    // The constructor resolved a relative path against the present working directory, which may
    // have changed since this archive was opened.
    copy->m_absolutePath = m_absolutePath;
    return copy;
}

std::shared_ptr<DirectoryTree> OpenArchive::takeTree(std::shared_ptr<const OpenArchive> &archive)
{
    if (archive.use_count() != 1 || archive->m_tree.use_count() != 1)
        return nullptr;
    // This second reference keeps the tree alive when the assignment below drops the old archive.
    // If withoutTree() throws, `archive` still holds its tree.
    std::shared_ptr<DirectoryTree> tree = archive->m_tree;
    archive = archive->withoutTree();
    return tree;
}

} // namespace quarn
