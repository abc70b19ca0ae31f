#pragma once

#include "diff/archivediff.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarn {

class FileIndex;

// ArchiveDiff of the files of two archives for a window that lists files
// by their numbers in a FileIndex of each: every path of either archive,
// told by the numbers of its files. The paths pair and compare as `rez
// diff` pairs and compares them (letters of either case alike), since the
// plans compared are those a rip of every file of each would make.
class IndexDiff {
public:
    static constexpr std::uint32_t NoFile = UINT32_MAX;

    struct Row {
        std::uint32_t oldFile; // number in the old index, or NoFile
        std::uint32_t newFile; // number in the new index, or NoFile
        ArchiveDiff::Change change;
    };

    IndexDiff(std::shared_ptr<const FileIndex> oldIndex, std::string oldName, std::shared_ptr<const FileIndex> newIndex,
              std::string newName);
    IndexDiff(const IndexDiff &) = delete;
    IndexDiff &operator=(const IndexDiff &) = delete;

    // start(), step() and atEnd() as ArchiveDiff's.
    ArchiveDiff &diff() { return *m_diff; }
    const ArchiveDiff &diff() const { return *m_diff; }

    // The path of entries()[index] of diff() by the numbers of its files;
    // its change is final once diff().atEnd().
    Row row(std::size_t index) const;
    std::size_t rowCount() const { return m_diff->entries().size(); }

private:
    // A plan of every file of `index`, in its order, with the number of
    // each item's file.
    struct Planned {
        BulkPlan plan;
        std::vector<std::uint32_t> numbers; // by item
    };
    static Planned planOf(const FileIndex &index);

    IndexDiff(Planned oldPlan, std::string oldName, Planned newPlan, std::string newName);

    std::vector<std::uint32_t> m_oldNumbers;
    std::vector<std::uint32_t> m_newNumbers;
    std::unique_ptr<ArchiveDiff> m_diff;
};

} // namespace quarn
