#pragma once

#include "archive/entryrecord.h"
#include "archive/openarchive.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class DirectoryTree;

// A version of a file that a later archive of a stack replaces: the file
// itself, or one below a directory that a later file replaces whole.
struct ShadowedEntry {
    EntryRecord entry;    // its `archive` is the archive it is in
    std::uint32_t folder; // see ArchiveStack::shadowedFolder()
    std::uint8_t by;      // the archive that replaces it
};

// Archives in load order seen as one, the way a game layers patches and
// mods over its base archives. A file's path is the path `rez list` prints
// (directory texts, then the entry's name, '.' and its type tag), compared
// ignoring case as foldedCase() pairs letters. A later archive's file
// replaces every earlier version of its path; directories of one path
// merge; a later file replaces an earlier directory of its path whole, and
// a later directory an earlier file. Within one archive nothing is
// replaced: entries of one path all stay, as in an archive alone.
//
// The merged tree's records carry the archive they come from (see
// EntryRecord::archive), so whoever reads an entry's bytes asks archiveOf().
// A replacing file takes the place of the first version it replaces; new
// files and directories follow the earlier ones.
class ArchiveStack {
public:
    static constexpr int MaxArchives = 256;

    // The steps of a path as archives in load order compare them, folded
    // into `key` (replacing what it held): a directory's text, or a file's
    // name, '.' and type tag.
    static void folderKey(std::string &key, std::string_view text);
    static void fileKey(std::string &key, const EntryRecord &entry);

    // A stack of one: the archive's own tree, shared, nothing copied.
    explicit ArchiveStack(std::shared_ptr<const OpenArchive> archive);
    // A stack of the archives in load order (damaged ones with the part
    // that was read). Of several, the merged tree is the stack's own and
    // each archive keeps only its file and path: the caller's trees may go.
    // A base that nobody else holds gives up its tree to be merged into in
    // place: hand the archives over rather than keep them.
    // Throws std::invalid_argument for none or more than MaxArchives, and
    // IoError when a descriptor cannot be held.
    explicit ArchiveStack(std::vector<std::shared_ptr<const OpenArchive>> archives);
    ~ArchiveStack();
    ArchiveStack(ArchiveStack &&) noexcept;
    ArchiveStack &operator=(ArchiveStack &&) noexcept;

    int count() const { return static_cast<int>(m_archives.size()); }
    const OpenArchive &archive(int index) const { return *m_archives[static_cast<std::size_t>(index)]; }
    const std::shared_ptr<const OpenArchive> &sharedArchive(int index) const
    {
        return m_archives[static_cast<std::size_t>(index)];
    }
    // The first archive: a rip of the stack goes where one of it would.
    const OpenArchive &base() const { return *m_archives.front(); }
    // The archive a record of the merged tree was read from.
    const OpenArchive &archiveOf(const EntryRecord &entry) const { return archive(entry.archive); }

    // The merged directories; the root's text is the base archive's path.
    const DirectoryTree &tree() const { return *m_tree; }
    std::shared_ptr<const DirectoryTree> sharedTree() const { return m_tree; }

    // Every version a later archive replaces, in load order of the archive
    // that replaces it, each archive's in its own order.
    const std::vector<ShadowedEntry> &shadowed() const { return m_shadowed; }
    // The directory texts above a shadowed version from level 1 down, each
    // followed by '/', in the archive's bytes; empty for the root.
    const std::string &shadowedFolder(const ShadowedEntry &version) const { return m_folders[version.folder]; }

    // The first archive no longer as it was read (see OpenArchive::unchanged),
    // or -1. Never throws.
    int changedArchive(OpenArchive::Look look = OpenArchive::Look::FileAndPath) const;
    // Throws IoError(FileChanged) unless every archive is unchanged(look).
    void checkUnchanged(OpenArchive::Look look = OpenArchive::Look::FileAndPath) const;

private:
    std::vector<std::shared_ptr<const OpenArchive>> m_archives;
    std::shared_ptr<const DirectoryTree> m_tree;
    std::vector<ShadowedEntry> m_shadowed;
    std::vector<std::string> m_folders;
};

} // namespace quarn
