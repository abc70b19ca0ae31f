/*
 * Lookups are lazy: each first takes in what the stack has shadowed since the last, then searches
 * a map from folder key plus file key to archive numbers. Both sides build their keys with
 * ArchiveStack's functions, so they match.
 */
#include "archive/shadowindex.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"

#include <algorithm>
#include <utility>

namespace quarn {

ShadowIndex::ShadowIndex(std::shared_ptr<const ArchiveStack> archives)
    : m_archives(std::move(archives))
{
}

void ShadowIndex::takeIn() const
{
    std::string folder;
    m_seen = m_archives->shadowedSince(m_seen, [this, &folder](const ShadowedEntry &version, const std::string &in) {
        ArchiveStack::folderKey(folder, in);
        std::vector<std::uint8_t> &archives = m_replaced[fileKey(folder, version.entry)];
        // Keeps the list ascending without duplicates: 1 added to {0, 2} gives {0, 1, 2}, and a
        // second 2 is dropped.
        const auto at = std::lower_bound(archives.begin(), archives.end(), version.entry.archive);
        if (at == archives.end() || *at != version.entry.archive)
            archives.insert(at, version.entry.archive);
    });
}

std::string ShadowIndex::folderKey(const DirectoryNode &node)
{
    std::string path;
    // Walks upwards, so names go in front: b inside a gives "a/b/", the root "".
    for (const DirectoryNode *up = &node; up && !up->isRoot(); up = up->parent())
        path.insert(0, up->text() + "/");
    std::string key;
    ArchiveStack::folderKey(key, path);
    return key;
}

const std::vector<std::uint8_t> *ShadowIndex::replaced(const std::string &folderKey, const EntryRecord &entry) const
{
    takeIn();
    if (m_replaced.empty())
        return nullptr;
    const auto found = m_replaced.find(fileKey(folderKey, entry));
    // Later calls may lengthen the list pointed to, but rehashing doesn't move it.
    return found == m_replaced.end() ? nullptr : &found->second;
}

std::string ShadowIndex::fileKey(std::string folderKey, const EntryRecord &entry)
{
    std::string name;
    ArchiveStack::fileKey(name, entry);
    return folderKey + name;
}

} // namespace quarn
