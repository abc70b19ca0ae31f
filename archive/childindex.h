#pragma once

#include "archive/directorytree.h"
#include "archive/pathkey.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarn {

// The sub-directories of one directory by the hash of their keys (see
// pathkey.h): thousands of small directories merging into one, or asked for
// one by one, must not each walk all the others for those of their path.
// Those of one key come in the order of their rows.
class ChildIndex {
public:
    ChildIndex() = default;
    // Every sub-directory `node` has now.
    explicit ChildIndex(DirectoryNode &node);

    // Hands `take` each sub-directory whose key is `key`, of hash `hash`,
    // in the order of their rows, while it returns true.
    template <typename Take>
    void find(std::string_view key, std::size_t hash, Take &&take) const;

    // A sub-directory made since, of key hash `hash`: after the others.
    void add(std::size_t hash, DirectoryNode &child) { m_byHash[hash].push_back(&child); }
    // Forgets the sub-directories of `parent` at `rows` (ascending), which
    // are still its children: those of one hash all at once, so that case
    // twins going by the thousand cost no more than one each.
    void remove(const DirectoryNode &parent, const std::vector<int> &rows);

private:
    std::unordered_map<std::size_t, std::vector<DirectoryNode *>> m_byHash;
};

template <typename Take>
void ChildIndex::find(std::string_view key, std::size_t hash, Take &&take) const
{
    const auto found = m_byHash.find(hash);
    if (found == m_byHash.end())
        return;
    for (DirectoryNode *child : found->second)
        if (pathkey::isFolderKey(key, child->text()) && !take(child))
            return;
}

} // namespace quarn
