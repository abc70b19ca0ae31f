#include "archive/archivestack.h"

#include "archive/childindex.h"
#include "archive/directorytree.h"
#include "archive/merger.h"
#include "archive/pathkey.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace quarn {

// What waits to be merged, and the lock of whoever merges it.
struct ArchiveStack::Merging {
    std::mutex lock;
    std::atomic<bool> done = false;
    std::shared_ptr<DirectoryTree> tree;
    std::unique_ptr<Merger> merger;
    std::vector<std::shared_ptr<const DirectoryTree>> later; // merged from
    // Directories merged with every other directory of their path.
    std::unordered_set<const DirectoryNode *> folders;
    // The sub-directories of merged directories, once asked for: thousands
    // of sub-directories shown one by one must not each walk all the others
    // for those of their path.
    std::unordered_map<const DirectoryNode *, ChildIndex> children;
    // The directories mergeFolder() has walked, for telling its cost.
    std::size_t walked = 0;
    // The versions shadowed, in the order they were, and their folders.
    std::vector<ShadowedEntry> log;
    std::vector<std::string> folderTexts;
    std::vector<ShadowedEntry> sorted; // see shadowed(), once asked for
    bool sortedMade = false;

    // Under the lock, after merging: lets go of all that merging needed
    // once nothing waits.
    void settle()
    {
        if (merger->waiting())
            return;
        merger.reset();
        later.clear();
        folders.clear();
        children.clear();
        done.store(true, std::memory_order_release);
    }
};

ArchiveStack::ArchiveStack(std::shared_ptr<const OpenArchive> archive)
    : m_archives{std::move(archive)}
    , m_tree(m_archives.front()->sharedTree())
{
}

ArchiveStack::ArchiveStack(std::vector<std::shared_ptr<const OpenArchive>> archives)
    : m_archives(std::move(archives))
{
    if (m_archives.empty() || m_archives.size() > MaxArchives)
        throw std::invalid_argument("A stack holds 1 to " + std::to_string(MaxArchives) + " archives");
    if (m_archives.size() == 1) {
        m_tree = m_archives.front()->sharedTree();
        return;
    }
    // The base's tree is merged into in place when nobody else holds it;
    // otherwise its lists are shared until a later archive changes them.
    std::shared_ptr<DirectoryTree> tree = OpenArchive::takeTree(m_archives.front());
    if (!tree) {
        tree = m_archives.front()->tree().sharingCopy();
        m_archives.front() = m_archives.front()->withoutTree();
    }
    m_merging = std::make_unique<Merging>();
    m_merging->tree = tree;
    m_merging->merger = std::make_unique<Merger>(*tree, m_merging->log, m_merging->folderTexts);
    for (std::size_t i = 1; i < m_archives.size(); ++i) {
        m_merging->later.push_back(m_archives[i]->sharedTree());
        m_merging->merger->add(m_merging->later.back()->root(), static_cast<std::uint8_t>(i));
        m_archives[i] = m_archives[i]->withoutTree();
    }
    m_tree = std::move(tree);
    m_merging->merger->merge(m_merging->tree->root(), false);
    m_merging->settle();
}

ArchiveStack::~ArchiveStack() = default;
ArchiveStack::ArchiveStack(ArchiveStack &&) noexcept = default;
ArchiveStack &ArchiveStack::operator=(ArchiveStack &&) noexcept = default;

const DirectoryTree &ArchiveStack::tree() const
{
    mergeAll();
    return *m_tree;
}

std::shared_ptr<const DirectoryTree> ArchiveStack::sharedTree() const
{
    mergeAll();
    return m_tree;
}

void ArchiveStack::mergeAll() const
{
    if (!m_merging || m_merging->done.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> locked(m_merging->lock);
    if (!m_merging->done.load(std::memory_order_relaxed)) {
        m_merging->merger->merge(m_merging->tree->root(), true);
        m_merging->settle();
    }
}

void ArchiveStack::mergeFolder(const DirectoryNode &folder) const
{
    if (!m_merging || m_merging->done.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> locked(m_merging->lock);
    if (m_merging->done.load(std::memory_order_relaxed) || m_merging->folders.contains(&folder))
        return;
    std::vector<const DirectoryNode *> path;
    for (const DirectoryNode *node = &folder; !node->isRoot(); node = node->parent())
        path.push_back(node);
    // Level by level, every directory of the path's steps so far.
    std::vector<DirectoryNode *> level{&m_merging->tree->root()};
    std::vector<DirectoryNode *> next;
    std::string step;
    for (auto it = path.rbegin(); it != path.rend() && !level.empty(); ++it) {
        const std::size_t hash = pathkey::folderHash(step, (*it)->text());
        next.clear();
        m_merging->walked += level.size();
        for (DirectoryNode *node : level) {
            m_merging->merger->merge(*node, false);
            // Made once merged: a merged directory never changes.
            const auto known = m_merging->children.try_emplace(node, *node).first;
            known->second.find(step, hash, [&next](DirectoryNode *child) {
                next.push_back(child);
                return true;
            });
        }
        level.swap(next);
    }
    // Every directory of the path is merged now, `folder` and its twins of
    // other cases alike: none of them walks the others again when asked.
    m_merging->walked += level.size();
    for (DirectoryNode *node : level) {
        m_merging->merger->merge(*node, false);
        m_merging->folders.insert(node);
    }
    m_merging->folders.insert(&folder);
    m_merging->settle();
}

std::size_t ArchiveStack::foldersWalked() const
{
    if (!m_merging)
        return 0;
    const std::lock_guard<std::mutex> locked(m_merging->lock);
    return m_merging->walked;
}

const std::vector<ShadowedEntry> &ArchiveStack::shadowed() const
{
    static const std::vector<ShadowedEntry> none;
    if (!m_merging)
        return none;
    mergeAll();
    const std::lock_guard<std::mutex> locked(m_merging->lock);
    if (!m_merging->sortedMade) {
        // The order of merging depends on what was asked for first; this
        // one does not: by the archive replacing, then path as compared.
        const std::vector<ShadowedEntry> &log = m_merging->log;
        std::vector<std::pair<std::string, std::uint32_t>> keys(log.size());
        std::string name;
        for (std::size_t i = 0; i < log.size(); ++i) {
            pathkey::folderKey(keys[i].first, m_merging->folderTexts[log[i].folder]);
            pathkey::fileKey(name, log[i].entry);
            keys[i].first += name;
            keys[i].second = static_cast<std::uint32_t>(i);
        }
        const auto rank = [this, &log](const std::pair<std::string, std::uint32_t> &key) {
            const ShadowedEntry &a = log[key.second];
            return std::tuple(a.by, std::string_view(key.first), a.entry.archive,
                              std::string_view(m_merging->folderTexts[a.folder]), a.entry.name.view(),
                              a.entry.typeTag.view(), a.entry.position, a.entry.size, a.entry.kind);
        };
        std::stable_sort(keys.begin(), keys.end(), [&rank](const auto &a, const auto &b) { return rank(a) < rank(b); });
        std::vector<ShadowedEntry> sorted;
        sorted.reserve(log.size());
        for (const auto &key : keys)
            sorted.push_back(log[key.second]);
        m_merging->sorted = std::move(sorted);
        m_merging->sortedMade = true;
    }
    return m_merging->sorted;
}

std::size_t ArchiveStack::shadowedSince(std::size_t seen,
                                        const std::function<void(const ShadowedEntry &, const std::string &)> &take) const
{
    if (!m_merging)
        return 0;
    const std::lock_guard<std::mutex> locked(m_merging->lock);
    const std::vector<ShadowedEntry> &log = m_merging->log;
    for (std::size_t i = seen; i < log.size(); ++i)
        take(log[i], m_merging->folderTexts[log[i].folder]);
    return log.size();
}

const std::string &ArchiveStack::shadowedFolder(const ShadowedEntry &version) const
{
    return m_merging->folderTexts[version.folder];
}

void ArchiveStack::folderKey(std::string &key, std::string_view text)
{
    pathkey::folderKey(key, text);
}

void ArchiveStack::fileKey(std::string &key, const EntryRecord &entry)
{
    pathkey::fileKey(key, entry);
}

int ArchiveStack::changedArchive(OpenArchive::Look look) const
{
    for (std::size_t i = 0; i < m_archives.size(); ++i)
        if (!m_archives[i]->unchanged(look))
            return static_cast<int>(i);
    return -1;
}

void ArchiveStack::checkUnchanged(OpenArchive::Look look) const
{
    for (const auto &archive : m_archives)
        archive->checkUnchanged(look);
}

} // namespace quarn
