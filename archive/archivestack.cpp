#include "archive/archivestack.h"

#include "archive/directorytree.h"
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quarn {

namespace {

// foldedCase() of every byte, looked up once per byte of a key.
const std::array<std::uint8_t, 256> &foldTable()
{
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> folded{};
        for (int b = 0; b < 256; ++b)
            folded[static_cast<std::size_t>(b)] = foldedCase(static_cast<std::uint8_t>(b));
        return folded;
    }();
    return table;
}

void appendFolded(std::string &key, std::string_view text)
{
    const auto &fold = foldTable();
    const std::size_t start = key.size();
    key.resize(start + text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        key[start + i] = static_cast<char>(fold[static_cast<std::uint8_t>(text[i])]);
}

// The path step of a file entry, as `rez list` prints it, case folded:
// its name, '.', and its type tag up to a NUL.
void fileKey(std::string &key, const EntryRecord &entry)
{
    std::string_view tag = entry.typeTag.view();
    tag = tag.substr(0, tag.find('\0'));
    key.clear();
    appendFolded(key, entry.name.view());
    key += '.';
    appendFolded(key, tag);
}

void folderKey(std::string &key, std::string_view text)
{
    key.clear();
    appendFolded(key, text);
}

// A key's length with its first and last byte, folded, as one bit of 256:
// what tells most entries of a directory from its few steps without
// folding and hashing them. An empty key has neither byte.
unsigned signatureOf(std::size_t length, std::uint8_t first, std::uint8_t last)
{
    return (static_cast<unsigned>(length) * 37u + first * 7u + last) & 255u;
}

unsigned signatureOf(std::string_view key)
{
    return key.empty() ? signatureOf(0, 0, 0)
                       : signatureOf(key.size(), static_cast<std::uint8_t>(key.front()),
                                     static_cast<std::uint8_t>(key.back()));
}

// The same as signatureOf(fileKey()), without making the key.
unsigned fileSignatureOf(const EntryRecord &entry)
{
    const auto &fold = foldTable();
    const std::string_view name = entry.name.view();
    std::string_view tag = entry.typeTag.view();
    tag = tag.substr(0, tag.find('\0'));
    const std::uint8_t first = name.empty() ? '.' : fold[static_cast<std::uint8_t>(name.front())];
    const std::uint8_t last = tag.empty() ? '.' : fold[static_cast<std::uint8_t>(tag.back())];
    return signatureOf(name.size() + 1 + tag.size(), first, last);
}

// Merges later archives into the tree in hand, directory by directory.
// Nothing it keeps grows with the tree: a directory's steps live in buffers
// used again for the next one.
class Merger {
public:
    Merger(DirectoryTree &tree, std::vector<ShadowedEntry> &shadowed, std::vector<std::string> &folders)
        : m_tree(tree)
        , m_shadowed(shadowed)
        , m_folders(folders)
    {
    }

    void merge(const DirectoryNode &root, std::uint8_t archive)
    {
        m_added.clear();
        m_merged.clear();
        // Depth first with a stack of our own: damaged archives nest deep.
        m_pending.assign(1, {&root, &m_tree.root()});
        while (!m_pending.empty()) {
            const Pending item = m_pending.back();
            m_pending.pop_back();
            mergeDirectory(item, archive);
        }
    }

private:
    struct Pending {
        const DirectoryNode *from;
        DirectoryNode *to;
        // `to` is an earlier directory of the path beside the one merged
        // into: its versions are replaced, nothing is added to it.
        bool shadowOnly = false;
        // `to` is reached from more than one directory of the later archive.
        bool repeated = false;
    };

    // What one directory of the later archive asks of one path step.
    struct Step {
        std::size_t hash = 0;
        std::uint32_t offset = 0; // of its key in m_keys
        std::uint32_t length = 0;
        bool file = false;
        bool folder = false;
        bool folders = false; // more than one directory
        std::ptrdiff_t place = -1;    // the first version its file replaces
        DirectoryNode *into = nullptr; // the directory its directory merges into
    };

    // The steps of `from`, sorted by hash, one per key.
    void collectSteps(const DirectoryNode &from)
    {
        m_steps.clear();
        m_keys.clear();
        m_signatures = {};
        const auto add = [this](bool file) {
            Step step;
            step.hash = std::hash<std::string_view>{}(m_key);
            step.offset = static_cast<std::uint32_t>(m_keys.size());
            step.length = static_cast<std::uint32_t>(m_key.size());
            (file ? step.file : step.folder) = true;
            m_keys += m_key;
            m_steps.push_back(step);
            const unsigned signature = signatureOf(m_key);
            m_signatures[signature / 64] |= std::uint64_t{1} << (signature % 64);
        };
        for (const EntryRecord &entry : from.entries())
            if (entry.isFile()) {
                fileKey(m_key, entry);
                add(true);
            }
        for (int i = 0; i < from.childCount(); ++i) {
            folderKey(m_key, from.child(i)->text());
            add(false);
        }
        std::sort(m_steps.begin(), m_steps.end(), [this](const Step &a, const Step &b) {
            return a.hash != b.hash ? a.hash < b.hash : keyOf(a) < keyOf(b);
        });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            Step *last = kept > 0 ? &m_steps[kept - 1] : nullptr;
            if (last && last->hash == m_steps[i].hash && keyOf(*last) == keyOf(m_steps[i])) {
                last->file |= m_steps[i].file;
                last->folders |= last->folder && m_steps[i].folder;
                last->folder |= m_steps[i].folder;
                continue;
            }
            m_steps[kept++] = m_steps[i];
        }
        m_steps.resize(kept);
    }

    std::string_view keyOf(const Step &step) const { return std::string_view(m_keys).substr(step.offset, step.length); }

    // The step of the key in m_key, if `from` has it.
    Step *stepOf()
    {
        const std::size_t hash = std::hash<std::string_view>{}(m_key);
        auto it = std::lower_bound(m_steps.begin(), m_steps.end(), hash,
                                   [](const Step &step, std::size_t h) { return step.hash < h; });
        for (; it != m_steps.end() && it->hash == hash; ++it)
            if (keyOf(*it) == m_key)
                return &*it;
        return nullptr;
    }

    void mergeDirectory(const Pending &item, std::uint8_t archive)
    {
        const DirectoryNode &from = *item.from;
        DirectoryNode &to = *item.to;
        collectSteps(from);
        m_extras.clear();
        // The later directory is the small one: its steps are looked up
        // while the merged one is walked once.
        m_gone.assign(static_cast<std::size_t>(to.entries().count()), false);
        std::size_t gone = 0;
        m_removed.clear();
        if (!m_steps.empty()) {
            const EntryList &entries = to.entries();
            for (int i = 0; i < entries.count(); ++i) {
                const EntryRecord &entry = entries[i];
                if (!entry.isFile() || entry.archive >= archive)
                    continue;
                if (const unsigned signature = fileSignatureOf(entry);
                    !(m_signatures[signature / 64] >> (signature % 64) & 1))
                    continue;
                fileKey(m_key, entry);
                Step *step = stepOf();
                if (!step)
                    continue;
                shadow(entry, to, archive);
                m_gone[static_cast<std::size_t>(i)] = true;
                ++gone;
                if (step->file && step->place < 0)
                    step->place = i;
            }
            for (int i = 0; i < to.childCount(); ++i) {
                DirectoryNode *child = to.child(i);
                folderKey(m_key, child->text());
                Step *step = stepOf();
                if (!step)
                    continue;
                if (step->file && !m_added.contains(child)) {
                    // Another directory of the later archive merged into it:
                    // what that one brought stays, as in its archive.
                    if (m_merged.contains(child)) {
                        shadowEarlier(*child, archive);
                    } else {
                        shadowWhole(*child, archive);
                        m_removed.push_back(i);
                    }
                } else if (step->folder) {
                    if (!item.shadowOnly && !step->into)
                        step->into = child;
                    else
                        m_extras.emplace_back(step, child);
                }
            }
            if (!m_removed.empty())
                m_tree.removeChildren(to, m_removed);
        }

        if ((!item.shadowOnly && !from.entries().empty()) || gone > 0) {
            std::vector<EntryRecord> &records = DirectoryTree::changeEntries(to);
            // An earlier directory beside the one merged into gets nothing.
            static const EntryList none;
            const EntryList &added = item.shadowOnly ? none : from.entries();
            for (EntryRecord entry : added) {
                entry.archive = archive;
                if (entry.isFile()) {
                    fileKey(m_key, entry);
                    Step &step = *stepOf();
                    if (step.place >= 0) {
                        const auto place = static_cast<std::size_t>(step.place);
                        records[place] = entry;
                        m_gone[place] = false;
                        --gone;
                        step.place = -1; // a second file of the path stays, as in its archive
                        continue;
                    }
                }
                records.push_back(entry);
                m_gone.push_back(false);
            }
            if (gone > 0) {
                std::size_t kept = 0;
                for (std::size_t i = 0; i < records.size(); ++i)
                    if (!m_gone[i])
                        records[kept++] = records[i];
                records.resize(kept);
            }
            // Trimmed at once, unless more of the later archive's
            // directories are to merge into it: then only once half of it
            // is spare room, so that thousands of them cost no more than
            // one each.
            if (item.repeated ? records.capacity() / 2 > records.size() : records.capacity() > records.size())
                records.shrink_to_fit();
        }

        // Every earlier directory of a path gets its versions replaced, not
        // only the first, which the later one merges into.
        const auto byStep = [](const auto &a, const auto &b) { return a.first < b.first; };
        std::stable_sort(m_extras.begin(), m_extras.end(), byStep);
        for (int i = 0; i < from.childCount(); ++i) {
            const DirectoryNode *child = from.child(i);
            folderKey(m_key, child->text());
            Step &step = *stepOf();
            const bool repeated = item.repeated || step.folders;
            const auto extras = std::equal_range(m_extras.begin(), m_extras.end(),
                                                 std::pair<Step *, DirectoryNode *>{&step, nullptr}, byStep);
            for (auto it = extras.first; it != extras.second; ++it)
                m_pending.push_back({child, it->second, true, repeated});
            if (item.shadowOnly)
                continue;
            if (!step.into) {
                step.into = &m_tree.addChild(to, child->text());
                m_added.insert(step.into);
            } else if (repeated) {
                m_merged.insert(step.into);
            }
            m_pending.push_back({child, step.into, false, repeated});
        }
    }

    // Replaces the earlier versions below a directory that a later file
    // replaces, keeping what the later archive's own directories put there.
    void shadowEarlier(DirectoryNode &directory, std::uint8_t by)
    {
        std::vector<DirectoryNode *> pending{&directory};
        std::vector<int> removed;
        while (!pending.empty()) {
            DirectoryNode *node = pending.back();
            pending.pop_back();
            const auto earlier = [by](const EntryRecord &entry) { return entry.archive < by; };
            if (std::any_of(node->entries().begin(), node->entries().end(), earlier)) {
                for (const EntryRecord &entry : node->entries())
                    if (entry.isFile() && earlier(entry))
                        shadow(entry, *node, by);
                std::erase_if(DirectoryTree::changeEntries(*node), earlier);
            }
            removed.clear();
            for (int i = 0; i < node->childCount(); ++i) {
                DirectoryNode *child = node->child(i);
                if (m_merged.contains(child)) {
                    pending.push_back(child);
                } else if (!m_added.contains(child)) {
                    shadowWhole(*child, by);
                    removed.push_back(i);
                }
            }
            if (!removed.empty())
                m_tree.removeChildren(*node, removed);
        }
    }

    void shadow(const EntryRecord &entry, const DirectoryNode &folder, std::uint8_t by)
    {
        // A directory's versions are shadowed one after another.
        if (&folder != m_lastFolder.first) {
            auto [known, added] = m_folderOf.try_emplace(&folder, static_cast<std::uint32_t>(m_folders.size()));
            if (added) {
                std::string path;
                for (const DirectoryNode *node = &folder; !node->isRoot(); node = node->parent())
                    path.insert(0, node->text() + '/');
                m_folders.push_back(std::move(path));
            }
            m_lastFolder = *known;
        }
        m_shadowed.push_back({entry, m_lastFolder.second, by});
    }

    // Shadows every file below a directory that is about to go, and forgets
    // its folders: their nodes' memory will serve others.
    void shadowWhole(const DirectoryNode &directory, std::uint8_t by)
    {
        std::vector<const DirectoryNode *> pending{&directory};
        while (!pending.empty()) {
            const DirectoryNode *node = pending.back();
            pending.pop_back();
            for (const EntryRecord &entry : node->entries())
                if (entry.isFile())
                    shadow(entry, *node, by);
            m_folderOf.erase(node);
            m_lastFolder = {};
            for (int i = node->childCount() - 1; i >= 0; --i)
                pending.push_back(node->child(i));
        }
    }

    DirectoryTree &m_tree;
    std::vector<ShadowedEntry> &m_shadowed;
    std::vector<std::string> &m_folders;
    std::unordered_map<const DirectoryNode *, std::uint32_t> m_folderOf;
    std::pair<const DirectoryNode *, std::uint32_t> m_lastFolder{};
    std::unordered_set<const DirectoryNode *> m_added; // by the archive being merged
    // Merged into by the archive being merged, from more than one of its
    // directories; only those are told.
    std::unordered_set<const DirectoryNode *> m_merged;
    std::vector<Pending> m_pending;
    std::vector<std::pair<Step *, DirectoryNode *>> m_extras; // see mergeDirectory()
    // Used again for each directory, so that no step allocates.
    std::string m_key;
    std::string m_keys;
    std::vector<Step> m_steps;
    std::array<std::uint64_t, 4> m_signatures{}; // of the steps, see signatureOf()
    std::vector<bool> m_gone;
    std::vector<int> m_removed;
};

} // namespace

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
    Merger merger(*tree, m_shadowed, m_folders);
    for (std::size_t i = 1; i < m_archives.size(); ++i) {
        merger.merge(m_archives[i]->tree().root(), static_cast<std::uint8_t>(i));
        m_archives[i] = m_archives[i]->withoutTree();
    }
    m_tree = std::move(tree);
}

ArchiveStack::~ArchiveStack() = default;
ArchiveStack::ArchiveStack(ArchiveStack &&) noexcept = default;
ArchiveStack &ArchiveStack::operator=(ArchiveStack &&) noexcept = default;

void ArchiveStack::folderKey(std::string &key, std::string_view text)
{
    quarn::folderKey(key, text);
}

void ArchiveStack::fileKey(std::string &key, const EntryRecord &entry)
{
    quarn::fileKey(key, entry);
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
