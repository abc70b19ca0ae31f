#pragma once

#include "archive/entryref.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class DirectoryTree;
class PathPattern;

// The entries of an archive as one flat list for finding files in it:
// numbered in the order `rez list` gives (a directory's entries, then its
// sub-directories), so that a directory and everything below it is one run
// of numbers. It holds one small record per directory and references into
// the tree, never copies of its records; making it is one pass over the
// directories.
class FileIndex {
public:
    // Archive: the archive's own order. Source: by the archive of a stack
    // each file comes from, then as Folder.
    enum class SortKey : std::uint8_t { Archive, Name, Folder, Size, Type, Source };
    struct Order {
        SortKey key = SortKey::Archive;
        bool descending = false;
    };

    explicit FileIndex(std::shared_ptr<const DirectoryTree> tree);

    const std::shared_ptr<const DirectoryTree> &tree() const { return m_tree; }

    // Every entry, files and others.
    std::uint32_t entryCount() const { return m_entryCount; }
    EntryRef at(std::uint32_t number) const;
    const EntryRecord &entry(std::uint32_t number) const { return at(number).entry(); }
    // The folder of the entry's directory as `rez list` prints it, in
    // UTF-8: "textures/walls/", empty for the root.
    std::string folderOf(std::uint32_t number) const;

    // The file entries of `scope` and everything below it (null: the
    // whole archive).
    int fileCount(const DirectoryNode *scope = nullptr) const;

    // The numbers of the files of `scope` and below whose paths match, in
    // `order` (ties in the archive's order; descending is the exact
    // reverse). When `among` is given, only those numbers are looked at:
    // what an earlier find of a wider query gave, in the same order. Nothing
    // once `cancel` is set, which another thread may do at any time.
    std::optional<std::vector<std::uint32_t>> find(const PathPattern &pattern, const DirectoryNode *scope,
                                                   Order order, const std::atomic<bool> *cancel = nullptr,
                                                   const std::vector<std::uint32_t> *among = nullptr) const;

private:
    struct Directory {
        const DirectoryNode *node;
        std::uint32_t firstEntry; // the number of its first entry
        std::uint32_t subtreeEnd; // the slot after its last descendant
        std::uint32_t filesBefore; // in the slots before it
    };

    // Scopes of more entries than this are matched in two halves at once.
    static constexpr std::uint32_t ParallelEntries = 1 << 16;

    // Keeps those of `chosen` (flags by number, from `first`) in the
    // directories [from, to) whose paths match; false when cancelled.
    bool match(const PathPattern &pattern, std::uint32_t from, std::uint32_t to, std::uint8_t *chosen,
               std::uint32_t first, const std::atomic<bool> *cancel) const;
    std::uint32_t slotOf(const DirectoryNode *node) const;
    std::uint32_t slotOfEntry(std::uint32_t number) const;
    std::uint32_t endEntry(std::uint32_t slotEnd) const;
    std::uint32_t filesBefore(std::uint32_t slot) const;
    // The file numbers in ascending order of `key`, worked out once.
    const std::vector<std::uint32_t> &sorted(SortKey key) const;
    std::vector<std::uint32_t> sortedByName() const;
    std::vector<std::uint32_t> sortedByFolder() const;
    std::vector<std::uint32_t> sortedBySource() const;

    std::shared_ptr<const DirectoryTree> m_tree;
    std::vector<Directory> m_directories; // in the tree's order, each before what lies below it
    std::uint32_t m_entryCount = 0;
    std::uint32_t m_fileCount = 0;
    static constexpr int SortKeys = 5;
    mutable std::once_flag m_sortedOnce[SortKeys];
    mutable std::vector<std::uint32_t> m_sorted[SortKeys];
};

} // namespace quarn
