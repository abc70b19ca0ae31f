/*
 * Groups a directory's children by key hash, so that a removal looks through the buckets concerned
 * and not every child.
 */
#include "archive/childindex.h"

#include <algorithm>
#include <string>

namespace quarn {

ChildIndex::ChildIndex(DirectoryNode &node)
{
    std::string key;
    for (int i = 0; i < node.childCount(); ++i)
        m_byHash[pathkey::folderHash(key, node.child(i)->text())].push_back(node.child(i));
}

void ChildIndex::remove(const DirectoryNode &parent, const std::vector<int> &rows)
{
    if (rows.empty())
        return;
    std::vector<std::size_t> hashes;
    std::string key;
    for (const int row : rows)
        hashes.push_back(pathkey::folderHash(key, parent.child(row)->text()));
    // Each hash is kept once: rows 2 and 5 of one hash cost a single sweep of their bucket.
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    for (const std::size_t hash : hashes) {
        const auto found = m_byHash.find(hash);
        if (found != m_byHash.end())
            std::erase_if(found->second, [&rows](const DirectoryNode *child) {
                // Needs ascending `rows`, and children whose row() still counts from before any
                // were taken out.
                return std::binary_search(rows.begin(), rows.end(), child->row());
            });
    }
}

} // namespace quarn
