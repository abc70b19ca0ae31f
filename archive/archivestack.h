#pragma once

#include "archive/entryrecord.h"
#include "archive/openarchive.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class DirectoryNode;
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
//
// Opening a stack merges its root alone; every other directory merges when
// first asked for, so that a window shows the top of a large stack at once.
// Whatever reads the whole tree or the shadowed versions has the rest
// merged first. Every call is safe beside any other.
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
    // Merges what waits first.
    const DirectoryTree &tree() const;
    std::shared_ptr<const DirectoryTree> sharedTree() const;

    // The same tree as merged so far: the root, and every directory that
    // mergeFolder() was asked for, have their entries and sub-directories
    // whole; what else it holds may still change.
    std::shared_ptr<const DirectoryTree> sharedTreeSoFar() const { return m_tree; }
    // Merges `folder`, a directory of sharedTreeSoFar() whose parent is
    // merged, and every other directory of its path, whatever its case: the
    // versions its files replace are then all among shadowedSince()'s.
    // Once merged, a directory never changes.
    void mergeFolder(const DirectoryNode &folder) const;
    // Merges what waits.
    void mergeAll() const;
    // How many directories mergeFolder() has walked level by level so far,
    // which tells what asking for directories one by one costs.
    std::size_t foldersWalked() const;

    // Every version a later archive replaces, in load order of the archive
    // that replaces it; of one archive replacing, by path as paths compare,
    // then by the archive it is in. Merges what waits first.
    const std::vector<ShadowedEntry> &shadowed() const;
    // The directory texts above a shadowed version from level 1 down, each
    // followed by '/', in the archive's bytes; empty for the root.
    const std::string &shadowedFolder(const ShadowedEntry &version) const;
    // The versions shadowed by what has merged so far, from the `seen`-th
    // on, each handed to `take` with its folder; returns how many there are.
    std::size_t shadowedSince(std::size_t seen,
                              const std::function<void(const ShadowedEntry &, const std::string &)> &take) const;

    // The first archive no longer as it was read (see OpenArchive::unchanged),
    // or -1. Never throws.
    int changedArchive(OpenArchive::Look look = OpenArchive::Look::FileAndPath) const;
    // Throws IoError(FileChanged) unless every archive is unchanged(look).
    void checkUnchanged(OpenArchive::Look look = OpenArchive::Look::FileAndPath) const;

private:
    struct Merging;

    std::vector<std::shared_ptr<const OpenArchive>> m_archives;
    std::shared_ptr<const DirectoryTree> m_tree;
    std::unique_ptr<Merging> m_merging; // of several archives
};

} // namespace quarn
