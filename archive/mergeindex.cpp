/*
 * Finds by key hash what a later archive's files replace in one directory, and defers the
 * removals. make() comes first, as the rest work on the node it stores. Rows stay valid meanwhile,
 * until dropGone() compacts the records and takeOut() removes the children.
 */
#include "archive/mergeindex.h"

#include "archive/directorytree.h"
#include "archive/pathsteps.h"

#include <algorithm>
#include <string>

namespace quarn {

void MergeIndex::make(DirectoryNode &node)
{
    m_node = &node;
    const EntryList &entries = node.entries();
    m_gone.assign(static_cast<std::size_t>(entries.count()), false);
    std::string key;
    for (int i = 0; i < entries.count(); ++i)
        if (entries[i].isFile())
            m_files.emplace_back(pathkey::fileHash(key, entries[i]), static_cast<std::uint32_t>(i));
    // Ordered by hash, then row, so a search for {hash, 0} lands on the first file of that hash.
    std::sort(m_files.begin(), m_files.end());
    m_children = ChildIndex(node);
}

void MergeIndex::findFiles(PathSteps &steps, std::uint8_t archive,
                           std::vector<std::pair<std::uint32_t, PathStep *>> &matches) const
{
    const EntryList &entries = m_node->entries();
    matches.clear();
    for (PathStep &step : steps) {
        auto it = std::lower_bound(m_files.begin(), m_files.end(), std::pair<std::size_t, std::uint32_t>{step.hash, 0});
        for (; it != m_files.end() && it->first == step.hash; ++it) {
            const EntryRecord &entry = entries[static_cast<int>(it->second)];
            // Equal hashes may hide different keys, hence the full comparison. Archive 2 matches
            // versions from 0 and 1, never its own.
            if (!m_gone[it->second] && entry.archive < archive && pathkey::isFileKey(steps.keyOf(step), entry))
                matches.emplace_back(it->second, &step);
        }
    }
    std::sort(matches.begin(), matches.end());
}

void MergeIndex::dropGone()
{
    // Returning early avoids changeEntries(), which copies a list that others still hold.
    if (std::find(m_gone.begin(), m_gone.end(), true) == m_gone.end())
        return;
    std::vector<EntryRecord> &records = DirectoryTree::changeEntries(*m_node);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!isGone(i))
            records[kept++] = records[i];
    // Of five records with 1 and 3 gone, 0, 2 and 4 move to the front and `kept` is 3.
    records.resize(kept);
    records.shrink_to_fit();
}

void MergeIndex::replace(const std::vector<int> &rows)
{
    m_children.remove(*m_node, rows);
    m_replaced.insert(m_replaced.end(), rows.begin(), rows.end());
}

void MergeIndex::takeOut(DirectoryTree &tree, std::vector<std::unique_ptr<DirectoryNode>> &graveyard)
{
    if (m_replaced.empty())
        return;
    // Several replace() calls may have added rows in any order, but removeChildren() wants them
    // ascending.
    std::sort(m_replaced.begin(), m_replaced.end());
    tree.removeChildren(*m_node, m_replaced, &graveyard);
    m_replaced.clear();
}

} // namespace quarn
