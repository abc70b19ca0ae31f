#include "archive/archivestack.h"

#include "archive/directorytree.h"
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <tuple>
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

// Merges later archives into the tree in hand, directory by directory, a
// directory when it is asked for. What a later archive's directory does to
// the one it merges into waits in that one's queue until then, behind what
// earlier archives do to it; a directory merges after its parent, archive by
// archive in load order. A directory is replaced whole, or emptied of
// earlier versions, only once all that waits below it from before has
// merged. A directory's steps live in buffers used again for the next one.
class Merger {
public:
    Merger(DirectoryTree &tree, std::vector<ShadowedEntry> &shadowed, std::vector<std::string> &folders)
        : m_tree(tree)
        , m_shadowed(shadowed)
        , m_folders(folders)
    {
    }

    // Queues the merge of a later archive's root into the tree's root.
    void add(const DirectoryNode &root, std::uint8_t archive)
    {
        if (m_layers.size() <= archive)
            m_layers.resize(archive + 1u);
        m_queues[&m_tree.root()].normal.push_back({{&root, &m_tree.root()}, archive});
    }

    // Merges the directory's own entries and sub-directories, its parent
    // being merged; with `below`, all below it too.
    void merge(DirectoryNode &node, bool below) { run({&node, All, below}); }

    bool waiting() const { return !m_queues.empty(); }

private:
    static constexpr std::uint32_t NoGroup = UINT32_MAX;

    struct Pending {
        // The later directory merged from; none where `group` stands for
        // every later directory of the path.
        const DirectoryNode *from;
        DirectoryNode *to;
        // `to` is an earlier directory of the path beside the one merged
        // into: its versions are replaced by those of `group`, nothing is
        // added to it.
        bool shadowOnly = false;
        // `to` is reached from more than one directory of the later archive.
        bool repeated = false;
        std::uint32_t group = NoGroup;
    };

    // A step waiting in the queue of the directory it merges into.
    struct Queued {
        Pending item;
        std::uint8_t archive;
        bool prepared = false; // what it replaces below has merged
    };
    // Steps in the order they are merged, from `next` on.
    struct Line {
        std::vector<Queued> steps;
        std::size_t next = 0;

        bool empty() const { return next == steps.size(); }
        Queued &front() { return steps[next]; }
        void push_back(const Queued &step) { steps.push_back(step); }
        void pop_front()
        {
            if (++next == steps.size()) {
                steps.clear();
                next = 0;
            }
        }
    };
    struct Queue {
        Line normal;
        // Those that wait until every directory of their archive is merged
        // into the parent (see Group), after its others.
        Line late;
    };
    // The order of steps in a queue: by archive, the late after the others.
    static unsigned keyOf(std::uint8_t archive, bool late) { return archive * 2u + (late ? 1u : 0u); }
    static constexpr unsigned All = 2u * ArchiveStack::MaxArchives;

    // A directory to merge, as far as steps of a key below `limit`, and,
    // with `deep`, every directory below it afterwards.
    struct Task {
        DirectoryNode *node;
        unsigned limit;
        bool deep;
        bool below = false; // its own steps are merged: its children next
        int archive = -1;   // of the step merged last
    };

    // What one or more directories of the later archive ask of one path step.
    struct Step {
        std::size_t hash = 0;
        std::uint32_t offset = 0; // of its key in Steps::keys
        std::uint32_t length = 0;
        bool file = false;
        bool folder = false;
        bool folders = false; // more than one directory
        std::ptrdiff_t place = -1;    // the first version its file replaces
        DirectoryNode *into = nullptr; // the directory its directory merges into
        // The group of the later directories of this step, once asked for.
        std::uint32_t group = NoGroup;
    };

    // The steps of later directories, sorted by hash, one per key.
    struct Steps {
        std::vector<Step> steps;
        std::string keys;
        std::array<std::uint64_t, 4> signatures{}; // see signatureOf()

        std::string_view keyOf(const Step &step) const
        {
            return std::string_view(keys).substr(step.offset, step.length);
        }
    };

    // The later directories of one path that replace versions in every
    // earlier directory of the path beside the one merged into. Their steps
    // are gathered once, however many earlier directories there are: each
    // of those costs its own size, not the group's.
    struct Group {
        std::vector<const DirectoryNode *> froms;
        Steps steps;
        bool collected = false;
        bool split = false; // the groups of its steps are made
    };

    // The steps of `froms` into `into`, replacing what it held.
    void collectSteps(Steps &into, const std::vector<const DirectoryNode *> &froms)
    {
        into.steps.clear();
        into.keys.clear();
        into.signatures = {};
        const auto add = [this, &into](bool file) {
            Step step;
            step.hash = std::hash<std::string_view>{}(m_key);
            step.offset = static_cast<std::uint32_t>(into.keys.size());
            step.length = static_cast<std::uint32_t>(m_key.size());
            (file ? step.file : step.folder) = true;
            into.keys += m_key;
            into.steps.push_back(step);
            const unsigned signature = signatureOf(m_key);
            into.signatures[signature / 64] |= std::uint64_t{1} << (signature % 64);
        };
        for (const DirectoryNode *from : froms) {
            for (const EntryRecord &entry : from->entries())
                if (entry.isFile()) {
                    fileKey(m_key, entry);
                    add(true);
                }
            for (int i = 0; i < from->childCount(); ++i) {
                folderKey(m_key, from->child(i)->text());
                add(false);
            }
        }
        std::vector<Step> &steps = into.steps;
        std::sort(steps.begin(), steps.end(), [&into](const Step &a, const Step &b) {
            return a.hash != b.hash ? a.hash < b.hash : into.keyOf(a) < into.keyOf(b);
        });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Step *last = kept > 0 ? &steps[kept - 1] : nullptr;
            if (last && last->hash == steps[i].hash && into.keyOf(*last) == into.keyOf(steps[i])) {
                last->file |= steps[i].file;
                last->folders |= last->folder && steps[i].folder;
                last->folder |= steps[i].folder;
                continue;
            }
            steps[kept++] = steps[i];
        }
        steps.resize(kept);
    }

    // The step of the key in m_key, if `steps` has it.
    Step *stepOf(Steps &steps)
    {
        const std::size_t hash = std::hash<std::string_view>{}(m_key);
        auto it = std::lower_bound(steps.steps.begin(), steps.steps.end(), hash,
                                   [](const Step &step, std::size_t h) { return step.hash < h; });
        for (; it != steps.steps.end() && it->hash == hash; ++it)
            if (steps.keyOf(*it) == m_key)
                return &*it;
        return nullptr;
    }

    // A directory that more than one later directory merges into, or whose
    // versions more than one group replaces. The first few walk it; after
    // them it is indexed by the hash of each file's key, and what the rest
    // replace is marked gone and taken out once all have merged, so that
    // the index stays true: each of them then costs its own size, not the
    // directory's.
    static constexpr int WalkingVisits = 2;
    struct Index {
        DirectoryNode *node = nullptr; // none until made, and again once shadowEarlier() has changed it
        std::vector<std::pair<std::size_t, std::uint32_t>> files; // hash, position; sorted
        std::vector<bool> gone;
        // Its directories by the hash of their keys: thousands of small
        // later directories must not each walk thousands of earlier ones.
        // Those of one hash in the order of their rows.
        std::unordered_map<std::size_t, std::vector<DirectoryNode *>> folders;
        // Rows of directories replaced whole, shadowed already, taken out
        // together by takeOut(): one at a time costs the rest's number each.
        std::vector<int> replaced;
    };

    // What the merge of one later archive keeps until the stack has merged.
    struct Layer {
        std::unordered_set<const DirectoryNode *> added;
        // Merged into from more than one of its directories; only those
        // are told. And how often visited.
        std::unordered_map<const DirectoryNode *, int> merged;
        // Earlier directories beside the one merged into, and how often
        // their versions were replaced by a group.
        std::unordered_map<const DirectoryNode *, int> extraVisits;
        std::unordered_map<const DirectoryNode *, Index> indexes; // see indexOf()
        std::deque<Group> groups;
        // The group of each path below a directory many later ones merge
        // into; their earlier directories beside the one merged into wait
        // late, until every later directory has merged.
        std::map<std::pair<const DirectoryNode *, std::string>, std::uint32_t> groupOf;
    };

    // Our own stack of tasks: damaged archives nest deep.
    void run(Task first)
    {
        std::vector<Task> tasks{first};
        while (!tasks.empty()) {
            Task &task = tasks.back();
            if (task.below) {
                const Task done = task;
                tasks.pop_back();
                for (int i = done.node->childCount() - 1; i >= 0; --i)
                    tasks.push_back({done.node->child(i), done.limit, true});
                continue;
            }
            const auto queue = m_queues.find(task.node);
            Line *from = nullptr;
            if (queue != m_queues.end()) {
                Line &normal = queue->second.normal;
                Line &late = queue->second.late;
                if (!normal.empty() && (late.empty() || normal.front().archive <= late.front().archive))
                    from = &normal;
                else if (!late.empty())
                    from = &late;
                if (from && keyOf(from->front().archive, from == &late) >= task.limit)
                    from = nullptr;
            }
            if (task.archive >= 0 && (!from || from->front().archive != task.archive))
                finish(*task.node, static_cast<std::uint8_t>(task.archive));
            if (!from) {
                if (queue != m_queues.end() && queue->second.normal.empty() && queue->second.late.empty())
                    m_queues.erase(queue);
                task.archive = -1;
                if (task.deep)
                    task.below = true;
                else
                    tasks.pop_back();
                continue;
            }
            Queued &next = from->front();
            task.archive = next.archive;
            m_layer = &m_layers[next.archive];
            if (!next.prepared) {
                next.prepared = true;
                const std::size_t before = tasks.size();
                prepare(next.item, next.archive, tasks);
                if (tasks.size() != before)
                    continue; // back to it once those have merged
            }
            const Queued step = next;
            from->pop_front();
            mergeDirectory(step.item, step.archive);
        }
    }

    // Done with what the archive's steps did to the directory for now: what
    // its index marks gone goes.
    void finish(DirectoryNode &node, std::uint8_t archive)
    {
        Layer &layer = m_layers[archive];
        const auto indexed = layer.indexes.find(&node);
        if (indexed == layer.indexes.end())
            return;
        Index &index = indexed->second;
        if (index.node) {
            takeOut(index);
            if (std::find(index.gone.begin(), index.gone.end(), true) != index.gone.end()) {
                std::vector<EntryRecord> &records = DirectoryTree::changeEntries(node);
                std::size_t kept = 0;
                for (std::size_t i = 0; i < records.size(); ++i)
                    if (i >= index.gone.size() || !index.gone[i])
                        records[kept++] = records[i];
                records.resize(kept);
                records.shrink_to_fit();
            }
        }
        layer.indexes.erase(indexed);
    }

    void takeOut(Index &index)
    {
        if (index.replaced.empty())
            return;
        std::sort(index.replaced.begin(), index.replaced.end());
        m_tree.removeChildren(*index.node, index.replaced, &m_taken);
        index.replaced.clear();
    }

    // The index of what `item` merges into, or none while walking it costs
    // no more.
    Index *indexOf(const Pending &item)
    {
        DirectoryNode &to = *item.to;
        int *visits = nullptr;
        if (item.shadowOnly) {
            visits = &m_layer->extraVisits[&to];
        } else if (item.repeated) {
            if (const auto merged = m_layer->merged.find(&to); merged != m_layer->merged.end())
                visits = &merged->second;
        }
        if (!visits || ++*visits <= WalkingVisits) {
            // Once indexed, always: a walk would move what it points at.
            const auto known = m_layer->indexes.empty() ? m_layer->indexes.end() : m_layer->indexes.find(&to);
            return known != m_layer->indexes.end() && known->second.node ? &known->second : nullptr;
        }
        Index &index = m_layer->indexes[&to];
        if (!index.node) {
            index.node = &to;
            const EntryList &entries = to.entries();
            index.gone.assign(static_cast<std::size_t>(entries.count()), false);
            for (int i = 0; i < entries.count(); ++i)
                if (entries[i].isFile()) {
                    fileKey(m_key, entries[i]);
                    index.files.emplace_back(std::hash<std::string_view>{}(m_key), static_cast<std::uint32_t>(i));
                }
            std::sort(index.files.begin(), index.files.end());
            for (int i = 0; i < to.childCount(); ++i) {
                folderKey(m_key, to.child(i)->text());
                index.folders[std::hash<std::string_view>{}(m_key)].push_back(to.child(i));
            }
        }
        return &index;
    }

    // What mergeDirectory() walking `to` would find, found in its index.
    void shadowIndexed(Index &index, Steps &steps, const Pending &item, std::uint8_t archive)
    {
        const DirectoryNode &to = *item.to;
        const EntryList &entries = to.entries();
        m_matches.clear();
        for (Step &step : steps.steps) {
            auto it = std::lower_bound(index.files.begin(), index.files.end(),
                                       std::pair<std::size_t, std::uint32_t>{step.hash, 0});
            for (; it != index.files.end() && it->first == step.hash; ++it) {
                const EntryRecord &entry = entries[static_cast<int>(it->second)];
                if (index.gone[it->second] || entry.archive >= archive)
                    continue;
                fileKey(m_key, entry);
                if (m_key == steps.keyOf(step))
                    m_matches.emplace_back(it->second, &step);
            }
        }
        // In the directory's order, as a walk finds them.
        std::sort(m_matches.begin(), m_matches.end());
        for (const auto &[i, step] : m_matches) {
            shadow(entries[static_cast<int>(i)], to, archive);
            index.gone[i] = true;
            if (!item.shadowOnly && step->file && step->place < 0)
                step->place = i;
        }
    }

    // A new group, empty; the deque keeps the others where they are.
    std::uint32_t newGroup()
    {
        m_layer->groups.emplace_back();
        return static_cast<std::uint32_t>(m_layer->groups.size() - 1);
    }

    // Makes the group of each directory step of `group`'s directories, once.
    void split(Group &group)
    {
        if (group.split)
            return;
        group.split = true;
        for (const DirectoryNode *from : group.froms)
            for (int i = 0; i < from->childCount(); ++i) {
                const DirectoryNode *child = from->child(i);
                folderKey(m_key, child->text());
                Step &step = *stepOf(group.steps);
                if (step.group == NoGroup)
                    step.group = newGroup();
                m_layer->groups[step.group].froms.push_back(child);
            }
    }

    // The steps of `item`, gathered once.
    Steps &stepsOf(const Pending &item)
    {
        Group *group = item.group == NoGroup ? nullptr : &m_layer->groups[item.group];
        if (group && !group->collected) {
            collectSteps(group->steps, group->froms);
            group->collected = true;
        } else if (!group && m_ownFrom != item.from) {
            m_from.assign(1, item.from);
            collectSteps(m_own, m_from);
            m_ownFrom = item.from;
        }
        return group ? group->steps : m_own;
    }

    // Queues, before `item` merges, the merge of everything below the
    // directories it will replace whole or empty of earlier versions, as
    // far as this archive's steps that wait for no whole archive.
    void prepare(const Pending &item, std::uint8_t archive, std::vector<Task> &tasks)
    {
        Steps &steps = stepsOf(item);
        if (std::none_of(steps.steps.begin(), steps.steps.end(), [](const Step &step) { return step.file; }))
            return;
        DirectoryNode &to = *item.to;
        const unsigned limit = keyOf(archive, true);
        const auto replaced = [&](DirectoryNode *child, const Step *step) {
            if (step && step->file && !m_layer->added.contains(child))
                tasks.push_back({child, limit, true});
        };
        const auto indexed = m_layer->indexes.find(&to);
        if (indexed != m_layer->indexes.end() && indexed->second.node) {
            for (const Step &step : steps.steps) {
                const auto known = step.file ? indexed->second.folders.find(step.hash) : indexed->second.folders.end();
                if (known == indexed->second.folders.end())
                    continue;
                for (DirectoryNode *child : known->second) {
                    folderKey(m_key, child->text());
                    if (m_key == steps.keyOf(step))
                        replaced(child, &step);
                }
            }
        } else {
            for (int i = 0; i < to.childCount(); ++i) {
                folderKey(m_key, to.child(i)->text());
                replaced(to.child(i), stepOf(steps));
            }
        }
    }

    // Merges one step of a later archive, queueing what it asks of the
    // directories below in theirs.
    void mergeDirectory(const Pending &item, std::uint8_t archive)
    {
        m_batch.clear();
        visit(item, archive);
        m_ownFrom = nullptr;
        // Last pushed, first merged: a directory's steps are merged in the
        // order a walk of the later archive meets them.
        for (auto it = m_batch.rbegin(); it != m_batch.rend(); ++it)
            m_queues[it->to].normal.push_back({*it, archive});
    }

    void visit(const Pending &item, std::uint8_t archive)
    {
        DirectoryNode &to = *item.to;
        Group *group = item.group == NoGroup ? nullptr : &m_layer->groups[item.group];
        Steps &steps = stepsOf(item);
        m_extras.clear();
        // The later directory is the small one: its steps are looked up
        // while the merged one is walked once; or, where many later ones
        // merge into it, in its index.
        Index *earlier = indexOf(item);
        m_gone.assign(earlier ? 0 : static_cast<std::size_t>(to.entries().count()), false);
        std::size_t gone = 0;
        m_removed.clear();
        if (!steps.steps.empty() && earlier) {
            shadowIndexed(*earlier, steps, item, archive);
        } else if (!steps.steps.empty()) {
            const EntryList &entries = to.entries();
            for (int i = 0; i < entries.count(); ++i) {
                const EntryRecord &entry = entries[i];
                if (!entry.isFile() || entry.archive >= archive)
                    continue;
                if (const unsigned signature = fileSignatureOf(entry);
                    !(steps.signatures[signature / 64] >> (signature % 64) & 1))
                    continue;
                fileKey(m_key, entry);
                Step *step = stepOf(steps);
                if (!step)
                    continue;
                shadow(entry, to, archive);
                m_gone[static_cast<std::size_t>(i)] = true;
                ++gone;
                if (!item.shadowOnly && step->file && step->place < 0)
                    step->place = i;
            }
        }
        if (!steps.steps.empty()) {
            m_found.clear();
            if (earlier) {
                for (Step &step : steps.steps) {
                    const auto known = earlier->folders.find(step.hash);
                    if (known == earlier->folders.end())
                        continue;
                    // Where the earlier directories beside the one merged
                    // into already wait for this path's group, only that one
                    // is asked for.
                    const bool first = !step.file && !item.shadowOnly && item.repeated
                                       && m_layer->groupOf.contains({&to, std::string(steps.keyOf(step))});
                    for (DirectoryNode *child : known->second) {
                        folderKey(m_key, child->text());
                        if (m_key != steps.keyOf(step))
                            continue;
                        m_found.emplace_back(child->row(), &step);
                        if (first)
                            break;
                    }
                }
                std::sort(m_found.begin(), m_found.end());
            } else {
                for (int i = 0; i < to.childCount(); ++i) {
                    folderKey(m_key, to.child(i)->text());
                    if (Step *step = stepOf(steps))
                        m_found.emplace_back(i, step);
                }
            }
            for (const auto &[i, step] : m_found) {
                DirectoryNode *child = to.child(i);
                if (step->file && !m_layer->added.contains(child)) {
                    // Another directory of the later archive merged into it:
                    // what that one brought stays, as in its archive.
                    if (m_layer->merged.contains(child)) {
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
            if (earlier) {
                // Each list of one hash loses its removed directories at once.
                m_hashes.clear();
                for (const int i : m_removed) {
                    folderKey(m_key, to.child(i)->text());
                    m_hashes.push_back(std::hash<std::string_view>{}(m_key));
                }
                std::sort(m_hashes.begin(), m_hashes.end());
                m_hashes.erase(std::unique(m_hashes.begin(), m_hashes.end()), m_hashes.end());
                for (const std::size_t hash : m_hashes)
                    std::erase_if(earlier->folders[hash], [this](const DirectoryNode *child) {
                        return std::binary_search(m_removed.begin(), m_removed.end(), child->row());
                    });
                earlier->replaced.insert(earlier->replaced.end(), m_removed.begin(), m_removed.end());
            } else if (!m_removed.empty()) {
                m_tree.removeChildren(to, m_removed, &m_taken);
            }
        }

        if ((!item.shadowOnly && !item.from->entries().empty()) || gone > 0) {
            std::vector<EntryRecord> &records = DirectoryTree::changeEntries(to);
            // An earlier directory beside the one merged into gets nothing.
            static const EntryList none;
            const EntryList &added = item.shadowOnly ? none : item.from->entries();
            for (EntryRecord entry : added) {
                entry.archive = archive;
                if (entry.isFile()) {
                    fileKey(m_key, entry);
                    Step &step = *stepOf(steps);
                    if (step.place >= 0) {
                        const auto place = static_cast<std::size_t>(step.place);
                        records[place] = entry;
                        if (earlier) {
                            earlier->gone[place] = false;
                        } else {
                            m_gone[place] = false;
                            --gone;
                        }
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
        // only the first, which the later one merges into: each once, by
        // all the later directories of the path together.
        if (group) {
            if (!m_extras.empty())
                split(*group);
            for (const auto &[step, extra] : m_extras)
                m_batch.push_back({nullptr, extra, true, item.repeated || step->folders, step->group});
            return;
        }
        const auto byStep = [](const auto &a, const auto &b) { return a.first < b.first; };
        std::stable_sort(m_extras.begin(), m_extras.end(), byStep);
        const DirectoryNode &from = *item.from;
        for (int i = 0; i < from.childCount(); ++i) {
            const DirectoryNode *child = from.child(i);
            folderKey(m_key, child->text());
            Step &step = *stepOf(steps);
            const bool repeated = item.repeated || step.folders;
            const auto extras = std::equal_range(m_extras.begin(), m_extras.end(),
                                                 std::pair<Step *, DirectoryNode *>{&step, nullptr}, byStep);
            const bool hasExtras = extras.first != extras.second;
            if (step.group == NoGroup && hasExtras && !item.repeated) {
                step.group = newGroup();
                for (auto it = extras.first; it != extras.second; ++it)
                    m_batch.push_back({nullptr, it->second, true, repeated, step.group});
            } else if (step.group == NoGroup && item.repeated && (hasExtras || !m_layer->groupOf.empty())) {
                // Many later directories merge into `to`, each bringing
                // some of the path's: one group gathers them all, and the
                // earlier directories beside wait for the last. A visit
                // that knows the group asks only for the one merged into.
                const std::pair<const DirectoryNode *, std::string> path{&to, std::string(steps.keyOf(step))};
                if (hasExtras) {
                    auto [known, added] = m_layer->groupOf.try_emplace(path, 0);
                    if (added) {
                        known->second = newGroup();
                        for (auto it = extras.first; it != extras.second; ++it)
                            m_queues[it->second].late.push_back(
                                {{nullptr, it->second, true, repeated, known->second}, archive});
                    }
                    step.group = known->second;
                } else if (const auto known = m_layer->groupOf.find(path); known != m_layer->groupOf.end()) {
                    step.group = known->second;
                }
            }
            if (step.group != NoGroup)
                m_layer->groups[step.group].froms.push_back(child);
            if (!step.into) {
                step.into = &m_tree.addChild(to, child->text());
                m_layer->added.insert(step.into);
                if (earlier)
                    earlier->folders[step.hash].push_back(step.into);
            } else if (repeated) {
                m_layer->merged.try_emplace(step.into);
            }
            m_batch.push_back({child, step.into, false, repeated});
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
            const auto indexed = m_layer->indexes.find(node);
            Index *index = indexed == m_layer->indexes.end() ? nullptr : &indexed->second;
            if (index && index->node)
                takeOut(*index);
            if (std::any_of(node->entries().begin(), node->entries().end(), earlier)) {
                // Versions its index marks gone are shadowed already.
                const std::vector<bool> *gone = index && index->node ? &index->gone : nullptr;
                const EntryList &entries = node->entries();
                for (int i = 0; i < entries.count(); ++i) {
                    const auto at = static_cast<std::size_t>(i);
                    if (entries[i].isFile() && earlier(entries[i]) && !(gone && at < gone->size() && (*gone)[at]))
                        shadow(entries[i], *node, by);
                }
                std::erase_if(DirectoryTree::changeEntries(*node), earlier);
            }
            // What stays is the later archive's own, some directories gone:
            // indexed again if asked.
            if (index)
                *index = {};
            removed.clear();
            for (int i = 0; i < node->childCount(); ++i) {
                DirectoryNode *child = node->child(i);
                if (m_layer->merged.contains(child)) {
                    pending.push_back(child);
                } else if (!m_layer->added.contains(child)) {
                    shadowWhole(*child, by);
                    removed.push_back(i);
                }
            }
            if (!removed.empty())
                m_tree.removeChildren(*node, removed, &m_taken);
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
            // Versions its index marks gone are shadowed already.
            const auto indexed = m_layer->indexes.find(node);
            const std::vector<bool> *gone = nullptr;
            if (indexed != m_layer->indexes.end() && indexed->second.node) {
                takeOut(indexed->second); // those were shadowed when replaced
                gone = &indexed->second.gone;
            }
            const EntryList &entries = node->entries();
            for (int i = 0; i < entries.count(); ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (entries[i].isFile() && !(gone && at < gone->size() && (*gone)[at]))
                    shadow(entries[i], *node, by);
            }
            if (indexed != m_layer->indexes.end())
                m_layer->indexes.erase(indexed);
            m_folderOf.erase(node);
            m_layer->merged.erase(node);
            m_layer->extraVisits.erase(node);
            // What waits for it waits for nothing: those of this archive
            // that wait for the whole archive, no more.
            m_queues.erase(node);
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
    std::deque<Layer> m_layers; // by archive
    Layer *m_layer = nullptr;   // of the archive whose step merges
    std::unordered_map<const DirectoryNode *, Queue> m_queues; // of those with steps waiting
    // Directories taken out, kept until the stack has merged, so that what
    // still names them never names a directory made after them.
    std::vector<std::unique_ptr<DirectoryNode>> m_taken;
    std::vector<Pending> m_batch; // what a step asks of the directories below
    std::vector<std::pair<Step *, DirectoryNode *>> m_extras; // see visit()
    std::vector<std::pair<std::uint32_t, Step *>> m_matches; // position, step
    std::vector<std::pair<int, Step *>> m_found; // row of a directory, step
    std::vector<std::size_t> m_hashes; // of the directories a visit removes
    // Used again for each directory, so that no step allocates.
    std::string m_key;
    std::vector<const DirectoryNode *> m_from;
    Steps m_own; // of the one later directory merged
    const DirectoryNode *m_ownFrom = nullptr; // that m_own holds the steps of
    std::vector<bool> m_gone;
    std::vector<int> m_removed;
};

} // namespace

// What waits to be merged, and the lock of whoever merges it.
struct ArchiveStack::Merging {
    std::mutex lock;
    std::atomic<bool> done = false;
    std::shared_ptr<DirectoryTree> tree;
    std::unique_ptr<Merger> merger;
    std::vector<std::shared_ptr<const DirectoryTree>> later; // merged from
    // Directories merged with every other directory of their path.
    std::unordered_set<const DirectoryNode *> folders;
    // The sub-directories of merged directories by the hash of their folded
    // texts, once asked for: thousands of sub-directories shown one by one
    // must not each walk all the others for those of their path.
    std::unordered_map<const DirectoryNode *, std::unordered_map<std::size_t, std::vector<DirectoryNode *>>> children;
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
    std::string key;
    std::string step;
    for (auto it = path.rbegin(); it != path.rend() && !level.empty(); ++it) {
        quarn::folderKey(step, (*it)->text());
        const std::size_t hash = std::hash<std::string>{}(step);
        next.clear();
        m_merging->walked += level.size();
        for (DirectoryNode *node : level) {
            m_merging->merger->merge(*node, false);
            auto [known, added] = m_merging->children.try_emplace(node);
            if (added)
                for (int i = 0; i < node->childCount(); ++i) {
                    quarn::folderKey(key, node->child(i)->text());
                    known->second[std::hash<std::string>{}(key)].push_back(node->child(i));
                }
            const auto found = known->second.find(hash);
            if (found == known->second.end())
                continue;
            for (DirectoryNode *child : found->second) {
                quarn::folderKey(key, child->text());
                if (key == step)
                    next.push_back(child);
            }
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
            quarn::folderKey(keys[i].first, m_merging->folderTexts[log[i].folder]);
            quarn::fileKey(name, log[i].entry);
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
