/*
 * Tells which archives hold replaced versions of a file, from a map made at the first lookup.
 * make() and replaced() both build their keys with fileKey(), so a lookup matches only if its
 * folder key came from ArchiveStack::folderKey(), as folderKey() here provides.
 */
#include "ui/shadowindex.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"

#include <algorithm>
#include <utility>

namespace quarn {

ShadowIndex::ShadowIndex(std::shared_ptr<const ArchiveStack> archives)
    : m_archives(std::move(archives))
{
}

void ShadowIndex::make() const
{
    // Made whole before it is kept: a failure leaves it to be made again.
    std::unordered_map<std::string, std::vector<std::uint8_t>> replaced;
    for (const ShadowedEntry &version : m_archives->shadowed()) {
        std::string folder;
        ArchiveStack::folderKey(folder, m_archives->shadowedFolder(version));
        std::vector<std::uint8_t> &in = replaced[fileKey(std::move(folder), version.entry)];
        // An archive holding several replaced versions under one key is listed once.
        if (std::find(in.begin(), in.end(), version.entry.archive) == in.end())
            in.push_back(version.entry.archive);
    }
    for (auto &[key, in] : replaced)
        std::sort(in.begin(), in.end());
    m_replaced = std::move(replaced);
    // A null stack marks the map as made, so this comes last; it also gives up this index's share
    // of the stack.
    m_archives = nullptr;
}

std::string ShadowIndex::folderKey(const DirectoryNode &node)
{
    std::string path;
    // Climbing from "b" in "a" gives "b/", then "a/b/"; the root itself gives an empty path.
    for (const DirectoryNode *up = &node; up && !up->isRoot(); up = up->parent())
        path.insert(0, up->text() + "/");
    std::string key;
    ArchiveStack::folderKey(key, path);
    return key;
}

const std::vector<std::uint8_t> *ShadowIndex::replaced(const std::string &folderKey, const EntryRecord &entry) const
{
    if (m_archives)
        make();
    if (m_replaced.empty())
        return nullptr;
    const auto found = m_replaced.find(fileKey(folderKey, entry));
    // The pointer leads into the index's own map and must not outlive it.
    return found == m_replaced.end() ? nullptr : &found->second;
}

std::string ShadowIndex::fileKey(std::string folderKey, const EntryRecord &entry)
{
    std::string name;
    ArchiveStack::fileKey(name, entry);
    return folderKey + name;
}

} // namespace quarn
