#include "archive/archivestack.h"

#include "archive/directorytree.h"
#include "platform/codepage.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace quarn {

namespace {

void appendFolded(std::string &key, std::string_view text)
{
    for (const char c : text)
        key += static_cast<char>(foldedCase(static_cast<std::uint8_t>(c)));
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

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// A directory of the merged view while it is built.
struct Merged {
    std::string text;
    const Merged *parent = nullptr;
    std::uint8_t archive = 0; // the first archive that has it
    std::vector<EntryRecord> entries;
    std::vector<bool> gone; // replaced by a later archive
    std::vector<std::unique_ptr<Merged>> children; // null once a later file replaced it
    int folder = -1; // its path among the shadowed versions' folders, once needed
};

// Lets go of directories without recursion: a damaged archive can nest
// them a hundred thousand deep.
void release(std::vector<std::unique_ptr<Merged>> children)
{
    while (!children.empty()) {
        std::unique_ptr<Merged> node = std::move(children.back());
        children.pop_back();
        if (!node)
            continue;
        for (auto &child : node->children)
            children.push_back(std::move(child));
        node->children.clear();
    }
}

class Merger {
public:
    Merger(std::vector<ShadowedEntry> &shadowed, std::vector<std::string> &folders)
        : m_shadowed(shadowed)
        , m_folders(folders)
    {
    }
    ~Merger() { release(std::move(m_root.children)); }
    Merger(const Merger &) = delete;
    Merger &operator=(const Merger &) = delete;

    void copyBase(const DirectoryNode &root)
    {
        walk(root, [this](const DirectoryNode &from, Merged &to, auto push) {
            to.entries.assign(from.entries().begin(), from.entries().end());
            to.gone.assign(to.entries.size(), false);
            for (int i = 0; i < from.childCount(); ++i)
                push(from.child(i), addChild(to, from.child(i)->text(), 0));
        });
    }

    void merge(const DirectoryNode &root, std::uint8_t archive)
    {
        walk(root, [this, archive](const DirectoryNode &from, Merged &to, auto push) {
            mergeDirectory(from, to, archive, push);
        });
    }

    std::shared_ptr<DirectoryTree> finish(std::string rootText)
    {
        auto tree = std::make_shared<DirectoryTree>(std::move(rootText));
        struct Pending {
            Merged *from;
            DirectoryNode *to;
        };
        std::vector<Pending> pending{{&m_root, &tree->root()}};
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            if (std::find(from->gone.begin(), from->gone.end(), true) != from->gone.end()) {
                std::size_t kept = 0;
                for (std::size_t i = 0; i < from->entries.size(); ++i)
                    if (!from->gone[i])
                        from->entries[kept++] = from->entries[i];
                from->entries.resize(kept);
                from->entries.shrink_to_fit();
            }
            DirectoryTree::setEntries(*to, std::move(from->entries));
            from->gone = {};
            for (const auto &child : from->children)
                if (child)
                    pending.push_back({child.get(), &tree->addChild(*to, child->text)});
        }
        return tree;
    }

private:
    // Hands `visit` each directory of an archive's tree with the merged
    // directory it goes into, and a way to go on below it. Depth first with
    // a stack of our own: damaged archives nest deep.
    template <typename Visit>
    void walk(const DirectoryNode &root, Visit visit)
    {
        std::vector<std::pair<const DirectoryNode *, Merged *>> pending{{&root, &m_root}};
        const auto push = [&pending](const DirectoryNode *from, Merged *to) { pending.emplace_back(from, to); };
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            visit(*from, *to, push);
        }
    }

    // What one directory of the later archive asks of one path step.
    struct Wanted {
        bool file = false;
        bool folder = false;
        std::optional<std::size_t> place; // the first version its file replaces
        Merged *into = nullptr;           // the directory its directory merges into
    };

    template <typename Push>
    void mergeDirectory(const DirectoryNode &from, Merged &to, std::uint8_t archive, Push push)
    {
        // The later directory is the small one: its steps are looked up
        // while the merged one is walked once.
        std::unordered_map<std::string, Wanted, KeyHash, std::equal_to<>> wanted;
        for (const EntryRecord &entry : from.entries())
            if (entry.isFile()) {
                fileKey(m_key, entry);
                wanted[m_key].file = true;
            }
        for (int i = 0; i < from.childCount(); ++i) {
            folderKey(m_key, from.child(i)->text());
            wanted[m_key].folder = true;
        }
        if (!wanted.empty()) {
            for (std::size_t i = 0; i < to.entries.size(); ++i) {
                const EntryRecord &entry = to.entries[i];
                if (to.gone[i] || !entry.isFile() || entry.archive >= archive)
                    continue;
                fileKey(m_key, entry);
                const auto found = wanted.find(std::string_view(m_key));
                if (found == wanted.end())
                    continue;
                shadow(entry, to, archive);
                to.gone[i] = true;
                if (found->second.file && !found->second.place)
                    found->second.place = i;
            }
            for (auto &child : to.children) {
                if (!child)
                    continue;
                folderKey(m_key, child->text);
                const auto found = wanted.find(std::string_view(m_key));
                if (found == wanted.end())
                    continue;
                if (found->second.file && child->archive < archive) {
                    shadowWhole(*child, archive);
                    std::vector<std::unique_ptr<Merged>> whole;
                    whole.push_back(std::move(child));
                    release(std::move(whole));
                } else if (found->second.folder && !found->second.into) {
                    found->second.into = child.get();
                }
            }
        }

        for (EntryRecord entry : from.entries()) {
            entry.archive = archive;
            if (entry.isFile()) {
                fileKey(m_key, entry);
                Wanted &step = wanted.find(std::string_view(m_key))->second;
                if (step.place) {
                    to.entries[*step.place] = entry;
                    to.gone[*step.place] = false;
                    step.place.reset(); // a second file of the path stays, as in its archive
                    continue;
                }
            }
            to.entries.push_back(entry);
            to.gone.push_back(false);
        }
        for (int i = 0; i < from.childCount(); ++i) {
            const DirectoryNode *child = from.child(i);
            folderKey(m_key, child->text());
            Wanted &step = wanted.find(std::string_view(m_key))->second;
            if (!step.into)
                step.into = addChild(to, child->text(), archive);
            push(child, step.into);
        }
    }

    Merged *addChild(Merged &parent, const std::string &text, std::uint8_t archive)
    {
        auto child = std::make_unique<Merged>();
        child->text = text;
        child->parent = &parent;
        child->archive = archive;
        parent.children.push_back(std::move(child));
        return parent.children.back().get();
    }

    void shadow(const EntryRecord &entry, Merged &folder, std::uint8_t by)
    {
        if (folder.folder < 0) {
            std::string path;
            for (const Merged *node = &folder; node->parent; node = node->parent)
                path.insert(0, node->text + '/');
            folder.folder = static_cast<int>(m_folders.size());
            m_folders.push_back(std::move(path));
        }
        m_shadowed.push_back({entry, static_cast<std::uint32_t>(folder.folder), by});
    }

    void shadowWhole(Merged &directory, std::uint8_t by)
    {
        std::vector<Merged *> pending{&directory};
        while (!pending.empty()) {
            Merged *node = pending.back();
            pending.pop_back();
            for (std::size_t i = 0; i < node->entries.size(); ++i)
                if (!node->gone[i] && node->entries[i].isFile())
                    shadow(node->entries[i], *node, by);
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                if (*it)
                    pending.push_back(it->get());
        }
    }

    Merged m_root;
    std::vector<ShadowedEntry> &m_shadowed;
    std::vector<std::string> &m_folders;
    std::string m_key; // the step in hand, so that no key allocates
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
    Merger merger(m_shadowed, m_folders);
    merger.copyBase(m_archives.front()->tree().root());
    for (std::size_t i = 1; i < m_archives.size(); ++i)
        merger.merge(m_archives[i]->tree().root(), static_cast<std::uint8_t>(i));
    m_tree = merger.finish(m_archives.front()->path());
    for (auto &archive : m_archives)
        archive = archive->withoutTree();
}

ArchiveStack::~ArchiveStack() = default;
ArchiveStack::ArchiveStack(ArchiveStack &&) noexcept = default;
ArchiveStack &ArchiveStack::operator=(ArchiveStack &&) noexcept = default;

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
