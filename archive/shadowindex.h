#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarn {

class ArchiveStack;
class DirectoryNode;
struct EntryRecord;

// Which earlier versions each file of archives in load order replaces,
// looked up by its path as the stack compares paths (ignoring case). It
// takes in what the stack has shadowed as it merges: the versions a file
// replaces are all known once its folder is merged (see
// ArchiveStack::mergeFolder()). For one thread.
class ShadowIndex {
public:
    explicit ShadowIndex(std::shared_ptr<const ArchiveStack> archives);

    // The key of the files of `node`: its folder's path, folded, each
    // directory followed by '/'.
    static std::string folderKey(const DirectoryNode &node);
    // The archives, in load order, whose versions of `entry` (a file of the
    // folder `folderKey` names, merged) it replaces; null when it replaces none.
    const std::vector<std::uint8_t> *replaced(const std::string &folderKey, const EntryRecord &entry) const;

private:
    static std::string fileKey(std::string folderKey, const EntryRecord &entry);
    void takeIn() const;

    std::shared_ptr<const ArchiveStack> m_archives;
    mutable std::size_t m_seen = 0; // of the stack's shadowed versions
    mutable std::unordered_map<std::string, std::vector<std::uint8_t>> m_replaced;
};

} // namespace quarn
