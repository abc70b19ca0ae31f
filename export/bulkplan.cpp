#include "export/bulkplan.h"

#include "archive/directorytree.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "preview/textureimage.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <tuple>
#include <unordered_set>

namespace quarn {

namespace {

// A folder whose path is longer than this cannot be created on Linux, and
// a chain of directories that deep is bound to be a damaged archive.
constexpr std::uint32_t MaxFolderPath = PATH_MAX;


} // namespace

BulkPlan::BulkPlan(const DirectoryNode &node, Pictures pictures)
{
    m_folders.push_back({0, 0, {}, 0});

    // The folders above `node`, from level 1 down: usable texts hold no '/',
    // so the mirrored path splits into them.
    std::uint32_t start = 0;
    if (node.parent()) {
        const MirroredFolder above = quarn::mirroredFolder(*node.parent());
        if (above.unusable) {
            m_refusedDirectories.push_back({above.path.substr(0, above.path.size() - 1), ripReason::UnusableFolder});
            return;
        }
        for (std::size_t from = 0; from < above.path.size();) {
            const std::size_t slash = above.path.find('/', from);
            start = folderFor(start, above.path.substr(from, slash - from));
            from = slash + 1;
        }
    }
    if (node.level() > 0 && isUsableFolderName(node.text()))
        m_start = folderFor(start, cp1252ToUtf8(node.text()));

    // Room for every item at once, counted as add() will make them: a
    // million items grown into would be copied over and over.
    std::size_t items = 0;
    for (std::vector<const DirectoryNode *> below{&node}; !below.empty();) {
        const DirectoryNode *next = below.back();
        below.pop_back();
        for (const EntryRecord &entry : next->entries()) {
            const bool texture = pictures != Pictures::None && isDtxTexture(entry);
            items += pictures == Pictures::Only ? texture : 1 + (texture && entry.isFile());
        }
        for (int i = 0; i < next->childCount(); ++i)
            below.push_back(next->child(i));
    }
    m_items.reserve(items);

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
            const std::optional<std::uint32_t> own = childFolder(next.parentFolder, *next.node);
            if (!own)
                continue;
            folder = *own;
        }
        for (const EntryRecord &entry : next.node->entries())
            add(entry, folder, pictures);
        for (int i = next.node->childCount() - 1; i >= 0; --i)
            pending.push_back({next.node->child(i), folder});
    }
    m_folderIndex = {};
    markDuplicates();
}

BulkPlan::BulkPlan(const std::vector<EntryRef> &picks, Pictures pictures)
{
    m_folders.push_back({0, 0, {}, 0});
    // Each directory's folder once, from its parent's; nothing for a
    // directory at or below one whose text cannot be a folder.
    std::unordered_map<const DirectoryNode *, std::optional<std::uint32_t>> folders;
    auto folderOf = [&](const DirectoryNode *node) {
        std::vector<const DirectoryNode *> chain;
        for (; node->level() > 0 && !folders.contains(node); node = node->parent())
            chain.push_back(node);
        std::optional<std::uint32_t> folder = node->level() > 0 ? folders[node] : std::optional<std::uint32_t>(0);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            folder = folders[*it] = folder ? childFolder(*folder, **it) : std::nullopt;
        return folder;
    };
    std::optional<std::uint32_t> common;
    for (const EntryRef &pick : picks) {
        const std::optional<std::uint32_t> folder = folderOf(pick.node);
        if (!folder)
            continue;
        add(pick.entry(), *folder, pictures);
        // The deepest folder above both.
        std::uint32_t shared = common.value_or(*folder);
        while (!isWithin(*folder, shared))
            shared = m_folders[shared].parent;
        common = shared;
    }
    m_start = common.value_or(0);
    m_folderIndex = {};
    markDuplicates();
}

std::optional<std::uint32_t> BulkPlan::childFolder(std::uint32_t parent, const DirectoryNode &node)
{
    const std::string text = cp1252ToUtf8(node.text());
    if (!isUsableFolderName(node.text())) {
        m_refusedDirectories.push_back({folderPath(parent) + text, ripReason::UnusableFolder});
        return std::nullopt;
    }
    if (m_folders[parent].length + text.size() + 1 > MaxFolderPath) {
        const std::string where = folderPath(parent);
        m_refusedDirectories.push_back({where.substr(0, 100) + "..." + text, ripReason::PathTooLong});
        return std::nullopt;
    }
    return folderFor(parent, text);
}

void BulkPlan::add(const EntryRecord &entry, std::uint32_t folder, Pictures pictures)
{
    Action action = Action::Rip;
    if (!entry.isFile())
        action = Action::NotAFile;
    else if (!entryProblem(entry).empty())
        action = Action::Refused;
    if (pictures == Pictures::Only) {
        if (isDtxTexture(entry))
            m_items.push_back({entry, folder, action, true});
        else
            ++m_notPictures;
        return;
    }
    m_items.push_back({entry, folder, action});
    if (pictures == Pictures::Beside && action == Action::Rip && isDtxTexture(entry))
        m_items.push_back({entry, folder, Action::Rip, true});
}

std::string BulkPlan::mirroredFolder(const DirectoryNode &node)
{
    return quarn::mirroredFolder(node).path;
}

std::uint32_t BulkPlan::folderFor(std::uint32_t parent, const std::string &text)
{
    // Two directories with the same text in one place are one folder on disk.
    std::string key = std::to_string(parent);
    key += '\0';
    key += text;
    auto [it, added] = m_folderIndex.try_emplace(std::move(key), static_cast<std::uint32_t>(m_folders.size()));
    if (added)
        m_folders.push_back({parent, m_folders[parent].length + static_cast<std::uint32_t>(text.size()) + 1, text,
                             static_cast<std::uint32_t>(m_items.size())});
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

std::string BulkPlan::fileName(const Item &item)
{
    std::string name;
    appendFileName(name, item);
    return name;
}

void BulkPlan::appendFileName(std::string &to, const Item &item)
{
    if (!item.picture) {
        appendRipFileName(to, item.entry);
        return;
    }
    appendUtf8(to, item.entry.name.view());
    to += ".png";
}

std::string BulkPlan::internalPath(const Item &item) const
{
    return folderPath(item.folder) + fileName(item);
}

std::string BulkPlan::reasonFor(const Item &item) const
{
    switch (item.action) {
    case Action::Rip: return {};
    case Action::NotAFile: return ripReason::NotAFile;
    case Action::Refused: return entryProblem(item.entry);
    case Action::Duplicate: return ripReason::Duplicate;
    }
    return {};
}

void BulkPlan::markDuplicates()
{
    // Every target of the plan, files and folders alike, grouped by the
    // folder that holds it and within that by a hash of its name: only a
    // run of equal hashes can hold two of one name, and within it the first
    // in plan order wins, but that a picture made by the rip gives way to
    // the archive's own files and folders. A folder stands at the point of
    // the plan where it was first needed. Grouping by counting keeps each
    // sort small.
    struct Key {
        std::size_t hash;
        std::uint32_t order; // for a folder: the items planned before it
        std::uint32_t index; // item, or folder
        bool isFolder;
        bool isPicture;
    };
    std::vector<std::uint32_t> groupStart(m_folders.size() + 1, 0);
    for (const Item &item : m_items)
        if (item.action == Action::Rip)
            ++groupStart[item.folder + 1];
    for (std::uint32_t f = 1; f < m_folders.size(); ++f)
        ++groupStart[m_folders[f].parent + 1];
    for (std::size_t g = 1; g < groupStart.size(); ++g)
        groupStart[g] += groupStart[g - 1];
    std::vector<Key> keys(groupStart.back());
    std::vector<std::uint32_t> placed(groupStart.begin(), groupStart.end() - 1);
    std::string name; // used again for each item
    for (std::uint32_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].action == Action::Rip) {
            name.clear();
            appendFileName(name, m_items[i]);
            keys[placed[m_items[i].folder]++] = {std::hash<std::string>{}(name), i, i, false, m_items[i].picture};
        }
    for (std::uint32_t f = 1; f < m_folders.size(); ++f)
        keys[placed[m_folders[f].parent]++] = {std::hash<std::string>{}(m_folders[f].text), m_folders[f].since, f, true,
                                               false};

    std::vector<std::pair<std::uint32_t, std::string>> droppedFolders;
    for (std::size_t g = 0; g + 1 < groupStart.size(); ++g) {
        const auto first = keys.begin() + groupStart[g];
        const auto last = keys.begin() + groupStart[g + 1];
        // A folder first needed before item i stands before it; at the same
        // point, the folder came first.
        std::sort(first, last, [](const Key &a, const Key &b) {
            return std::tuple(a.hash, a.order, !a.isFolder) < std::tuple(b.hash, b.order, !b.isFolder);
        });
        for (auto i = first; i != last;) {
            auto j = i + 1;
            while (j != last && j->hash == i->hash)
                ++j;
            if (j - i > 1) {
                const auto nameOf = [&](const Key &key) {
                    return key.isFolder ? m_folders[key.index].text : fileName(m_items[key.index]);
                };
                std::unordered_set<std::string> seen;
                std::unordered_set<std::string> files; // of the archive's own, not pictures
                for (auto k = i; k != j; ++k)
                    if (!k->isFolder && !k->isPicture)
                        files.insert(nameOf(*k));
                for (auto k = i; k != j; ++k) {
                    const std::string name = nameOf(*k);
                    if (!(k->isPicture && files.count(name)) && seen.insert(name).second)
                        continue;
                    if (k->isFolder)
                        droppedFolders.emplace_back(k->index, ripReason::FolderNameTaken);
                    else
                        m_items[k->index].action = Action::Duplicate;
                }
            }
            i = j;
        }
    }
    std::sort(droppedFolders.begin(), droppedFolders.end());
    for (const auto &[folder, reason] : droppedFolders)
        dropFolder(folder, reason);
}

bool BulkPlan::isWithin(std::uint32_t folder, std::uint32_t ancestor) const
{
    for (; folder != 0; folder = m_folders[folder].parent)
        if (folder == ancestor)
            return true;
    return ancestor == 0;
}

void BulkPlan::dropFolder(std::uint32_t folder, const std::string &reason)
{
    const std::string path = folderPath(folder);
    m_refusedDirectories.push_back({path.substr(0, path.size() - 1), reason});
    std::erase_if(m_items, [&](const Item &item) { return isWithin(item.folder, folder); });
}

std::vector<std::string> BulkPlan::select(const std::vector<std::string> &patterns, LetterCase letterCase)
{
    if (patterns.empty())
        return {};
    std::vector<PathPattern> compiled;
    for (const std::string &pattern : patterns)
        compiled.emplace_back(pattern, letterCase);
    std::vector<bool> used(compiled.size(), false);
    auto matches = [&](const std::string &path) {
        bool any = false;
        for (std::size_t i = 0; i < compiled.size(); ++i)
            if (compiled[i].matches(path))
                any = used[i] = true;
        return any;
    };
    // A picture goes with its texture: both are chosen by the texture's path.
    std::erase_if(m_items, [&](const Item &item) { return !matches(folderPath(item.folder) + ripFileName(item.entry)); });
    std::erase_if(m_refusedDirectories, [&](const BulkProblem &problem) { return !matches(problem.path); });
    // A folder chosen with nothing in it to rip is no pattern gone astray.
    for (std::uint32_t f = 1; f < m_folders.size(); ++f) {
        const std::string path = folderPath(f);
        matches(path.substr(0, path.size() - 1));
    }
    std::vector<std::string> unused;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!used[i])
            unused.push_back(patterns[i]);
    return unused;
}

void BulkPlan::keepItems(const std::vector<bool> &keep)
{
    std::size_t index = 0;
    std::erase_if(m_items, [&](const Item &) { return !keep[index++]; });
    m_refusedDirectories.clear();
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
        if (item.action == Action::Rip && !item.picture)
            bytes += item.entry.size;
    return bytes;
}

int BulkPlan::notAFileCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                          [](const Item &item) { return item.action == Action::NotAFile; }));
}

} // namespace quarn
