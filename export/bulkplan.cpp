#include "export/bulkplan.h"

#include "archive/directorytree.h"
#include "export/exportentry.h"
#include "platform/codepage.h"

#include <algorithm>
#include <climits>
#include <fnmatch.h>
#include <functional>
#include <tuple>
#include <unordered_set>

namespace quarn {

namespace {

// A folder whose path is longer than this cannot be created on Linux, and
// a chain of directories that deep is bound to be a damaged archive.
constexpr std::uint32_t MaxFolderPath = PATH_MAX;

constexpr const char *UnusableFolder = "its name is not a usable folder name";

} // namespace

BulkPlan::BulkPlan(const DirectoryNode &node)
{
    m_folders.push_back({0, 0, {}});

    // The folders above `node`, from level 1 down.
    std::vector<const DirectoryNode *> above;
    for (const DirectoryNode *n = node.parent(); n && n->level() > 0; n = n->parent())
        above.push_back(n);
    std::uint32_t start = 0;
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        const std::string &text = (*it)->text();
        if (!isUsableFolderName(text)) {
            m_refusedDirectories.push_back({folderPath(start) + cp1252ToUtf8(text), UnusableFolder});
            m_folderIndex = {};
            return;
        }
        start = folderFor(start, cp1252ToUtf8(text));
    }
    if (node.level() > 0 && isUsableFolderName(node.text()))
        m_start = folderFor(start, cp1252ToUtf8(node.text()));

    // Depth first with a stack of our own: damaged archives nest deep.
    struct Pending {
        const DirectoryNode *node;
        std::uint32_t parentFolder;
    };
    std::vector<Pending> pending{{&node, start}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        std::uint32_t folder = next.parentFolder;
        if (next.node->level() > 0) {
            const std::string text = cp1252ToUtf8(next.node->text());
            if (!isUsableFolderName(next.node->text())) {
                m_refusedDirectories.push_back({folderPath(next.parentFolder) + text, UnusableFolder});
                continue;
            }
            if (m_folders[next.parentFolder].length + text.size() + 1 > MaxFolderPath) {
                const std::string where = folderPath(next.parentFolder);
                m_refusedDirectories.push_back({where.substr(0, 100) + "..." + text, "its path is too long"});
                continue;
            }
            folder = folderFor(next.parentFolder, text);
        }
        for (const EntryRecord &entry : next.node->entries()) {
            Action action = Action::Rip;
            if (!entry.isFile())
                action = Action::NotAFile;
            else if (!entryProblem(entry).empty())
                action = Action::Refused;
            m_items.push_back({entry, folder, action});
        }
        for (int i = next.node->childCount() - 1; i >= 0; --i)
            pending.push_back({next.node->child(i), folder});
    }
    m_folderIndex = {};
    markDuplicates();
}

std::string BulkPlan::mirroredFolder(const DirectoryNode &node)
{
    std::vector<const DirectoryNode *> chain;
    for (const DirectoryNode *n = &node; n && n->level() > 0; n = n->parent())
        chain.push_back(n);
    std::string folder;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        folder += cp1252ToUtf8((*it)->text()) + "/";
    return folder;
}

std::uint32_t BulkPlan::folderFor(std::uint32_t parent, const std::string &text)
{
    // Two directories with the same text in one place are one folder on disk.
    std::string key = std::to_string(parent);
    key += '\0';
    key += text;
    auto [it, added] = m_folderIndex.try_emplace(std::move(key), static_cast<std::uint32_t>(m_folders.size()));
    if (added)
        m_folders.push_back({parent, m_folders[parent].length + static_cast<std::uint32_t>(text.size()) + 1, text});
    return it->second;
}

std::string BulkPlan::folderPath(std::uint32_t folder) const
{
    std::string path(m_folders[folder].length, '\0');
    for (std::uint32_t f = folder; f != 0; f = m_folders[f].parent) {
        const Folder &part = m_folders[f];
        const std::size_t end = part.length;
        path[end - 1] = '/';
        path.replace(end - 1 - part.text.size(), part.text.size(), part.text);
    }
    return path;
}

std::string BulkPlan::internalPath(const Item &item) const
{
    return folderPath(item.folder) + ripFileName(item.entry);
}

std::string BulkPlan::reasonFor(const Item &item) const
{
    switch (item.action) {
    case Action::Rip: return {};
    case Action::NotAFile: return "not a file entry";
    case Action::Refused: return entryProblem(item.entry);
    case Action::Duplicate: return "an earlier entry of this rip has the same target";
    }
    return {};
}

void BulkPlan::markDuplicates()
{
    // Items to rip, ordered by folder and a hash of their file name; only a
    // run of equal keys can hold duplicates, and within it the first item in
    // plan order of each name wins.
    struct Key {
        std::uint32_t folder;
        std::size_t hash;
        std::uint32_t item;
    };
    std::vector<Key> keys;
    for (std::uint32_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].action == Action::Rip)
            keys.push_back({m_items[i].folder, std::hash<std::string>{}(ripFileName(m_items[i].entry)), i});
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return std::tie(a.folder, a.hash, a.item) < std::tie(b.folder, b.hash, b.item);
    });
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && keys[j].folder == keys[i].folder && keys[j].hash == keys[i].hash)
            ++j;
        if (j - i > 1) {
            std::unordered_set<std::string> seen;
            for (std::size_t k = i; k < j; ++k) {
                Item &item = m_items[keys[k].item];
                if (!seen.insert(ripFileName(item.entry)).second)
                    item.action = Action::Duplicate;
            }
        }
        i = j;
    }
}

std::vector<std::string> BulkPlan::select(const std::vector<std::string> &patterns)
{
    if (patterns.empty())
        return {};
    std::vector<std::string> trimmed;
    for (std::string pattern : patterns) {
        while (pattern.size() > 1 && pattern.ends_with('/'))
            pattern.pop_back();
        trimmed.push_back(std::move(pattern));
    }
    std::vector<bool> used(trimmed.size(), false);
    auto matches = [&](const std::string &path) {
        bool any = false;
        for (std::size_t i = 0; i < trimmed.size(); ++i)
            if (::fnmatch(trimmed[i].c_str(), path.c_str(), FNM_LEADING_DIR) == 0)
                any = used[i] = true;
        return any;
    };
    std::erase_if(m_items, [&](const Item &item) { return !matches(internalPath(item)); });
    std::erase_if(m_refusedDirectories, [&](const BulkProblem &problem) { return !matches(problem.path); });
    std::vector<std::string> unused;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!used[i])
            unused.push_back(patterns[i]);
    return unused;
}

int BulkPlan::fileCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                          [](const Item &item) { return item.action == Action::Rip; }));
}

std::int64_t BulkPlan::byteCount() const
{
    std::int64_t bytes = 0;
    for (const Item &item : m_items)
        if (item.action == Action::Rip)
            bytes += item.entry.size;
    return bytes;
}

int BulkPlan::notAFileCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                          [](const Item &item) { return item.action == Action::NotAFile; }));
}

} // namespace quarn
