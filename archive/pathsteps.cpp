/*
 * Gathers the files and sub-directories of several directories into one list of steps, sorted by
 * hash, with one step per key. Each key is appended to a shared text and recorded by add();
 * collect() then sorts and joins equal neighbours, the order find() searches by. A pointer from
 * find() holds only until the next collect().
 */
#include "archive/pathsteps.h"

#include "archive/directorytree.h"

#include <algorithm>

namespace quarn {

void PathSteps::collect(const std::vector<const DirectoryNode *> &froms)
{
    m_steps.clear();
    m_keys.clear();
    m_signatures = {};
    for (const DirectoryNode *from : froms) {
        for (const EntryRecord &entry : from->entries())
            if (entry.isFile()) {
                const std::size_t start = m_keys.size();
                pathkey::appendFileKey(m_keys, entry);
                add(start, true);
            }
        for (int i = 0; i < from->childCount(); ++i) {
            const std::size_t start = m_keys.size();
            pathkey::appendFolderKey(m_keys, from->child(i)->text());
            add(start, false);
        }
    }
    // Ties on the hash are ordered by key: were different keys of one hash left mixed, equal ones
    // might not be neighbours and the pass below would miss them.
    std::sort(m_steps.begin(), m_steps.end(), [this](const PathStep &a, const PathStep &b) {
        return a.hash != b.hash ? a.hash < b.hash : keyOf(a) < keyOf(b);
    });
    // One step per key, asking what all of its own asked.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        PathStep *last = kept > 0 ? &m_steps[kept - 1] : nullptr;
        if (last && last->hash == m_steps[i].hash && keyOf(*last) == keyOf(m_steps[i])) {
            last->file |= m_steps[i].file;
            // Must come before `folder` is updated: a file step joined by its first directory
            // finds `folder` still false and leaves `folders` false; a second directory sets it.
            last->folders |= last->folder && m_steps[i].folder;
            last->folder |= m_steps[i].folder;
            continue;
        }
        m_steps[kept++] = m_steps[i];
    }
    m_steps.resize(kept);
}

void PathSteps::add(std::size_t start, bool file)
{
    const std::string_view key = std::string_view(m_keys).substr(start);
    PathStep step;
    step.hash = pathkey::hashOf(key);
    // An offset, since m_keys may move as it grows.
    step.offset = static_cast<std::uint32_t>(start);
    step.length = static_cast<std::uint32_t>(key.size());
    (file ? step.file : step.folder) = true;
    m_steps.push_back(step);
    const unsigned signature = pathkey::signatureOf(key);
    // Signature 200 sets bit 8 of word 3. Directory keys set bits too, which can only add a
    // needless "maybe" in mayBeFile().
    m_signatures[signature / 64] |= std::uint64_t{1} << (signature % 64);
}

PathStep *PathSteps::find(std::string_view key)
{
    const std::size_t hash = pathkey::hashOf(key);
    auto it = std::lower_bound(m_steps.begin(), m_steps.end(), hash,
                               [](const PathStep &step, std::size_t h) { return step.hash < h; });
    // Different keys may share a hash, so the whole run is compared.
    for (; it != m_steps.end() && it->hash == hash; ++it)
        if (keyOf(*it) == key)
            return &*it;
    return nullptr;
}

bool PathSteps::anyFile() const
{
    return std::any_of(m_steps.begin(), m_steps.end(), [](const PathStep &step) { return step.file; });
}

} // namespace quarn
