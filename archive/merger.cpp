// The rule of load order, directory by directory.
//
// Words
//   earlier, later: of archives in load order. The tree is the base's and
//       holds what the earlier archives made of each path so far: its
//       directories are earlier directories, holding earlier versions. A
//       later directory is one of a later archive's own tree, merged from.
//   key: a path step as paths compare, its letters folded (pathkey.h).
//   path step (PathStep): what one or more later directories ask of one key
//       below them: a file, a directory, or both.
//   step (MergeStep): one later directory merging into one directory of the
//       tree; it waits in that directory's queue (MergeQueue). Its visit
//       replaces what it replaces there, adds what it brings and queues the
//       steps of its sub-directories in theirs.
//   into, beside: the later directories of a path merge into its first
//       earlier directory; the other earlier directories of the path (case
//       twins of earlier archives) stand beside it, the extras of a visit.
//   shadow-only: a step into an earlier directory beside: its versions are
//       replaced, nothing is added to it.
//   group: the later directories of one path, whose shadow-only steps
//       replace the versions of the earlier directories beside, each once,
//       for all of them together.
//   late step: a shadow-only step that waits until every later directory
//       of its archive has merged into the parent, so that its group is
//       whole.
//   repeated: a step into a directory that more than one later directory of
//       its archive reaches (case twins in the later archive, or below
//       them); what each brings stays, as in its archive.
//   added: a directory of the tree a later archive made; nothing of that
//       archive replaces it or what is in it.
//   layer (MergeLayer): what the merge of one later archive keeps until the
//       stack has merged: the directories it added and merged into more
//       than once, its groups and its indexes.
//   index (MergeIndex): a directory many steps of one layer visit; after
//       its first walks (MergeLayer::indexOf()) its files and
//       sub-directories are looked up by hash instead.
//   gone: a version shadowed and not yet taken out: in an indexed directory
//       it stays, marked, until the directory is finished with the archive.
//   place: the first version a later file replaces, which it takes.
//   finish: a directory's steps of one archive are done for now.
//   shadow: to log a version that a later archive replaces, with its
//       folder's text and the archive replacing it.
//   prepare: before a step replaces a directory whole, or empties it of
//       earlier versions, what waits below it from before merges.
//   graveyard: directories taken out of the tree, kept until the stack has
//       merged.
//
// What always holds
//   - A directory merges after its parent; its steps merge archive by
//     archive in load order, of one archive the late after the others.
//   - A step of archive N replaces versions of archives before N only, and
//     nothing its own layer added: within one archive nothing is replaced.
//   - Each replaced version is shadowed once, by the first archive that
//     replaces it: what an index marks gone is shadowed already, and goes
//     when the directory is finished with that archive.
//   - A replacing file takes the place of the first version it replaces;
//     new files and directories follow the earlier ones.
//   - A directory is replaced whole, or emptied of earlier versions, only
//     once all that waits below it from before has merged.
//   - Once indexed, a directory stays indexed for its layer until finished:
//     positions and rows stay as they were, so the index stays true.
//   - No directory taken out is freed before the stack has merged, so that
//     what still names one (a queue, a layer) never names a directory made
//     after it.
//   - A directory's steps live in buffers used again for the next one.

#include "archive/merger.h"

#include "archive/directorytree.h"

#include <algorithm>

namespace quarn {

Merger::Merger(DirectoryTree &tree, std::vector<ShadowedEntry> &shadowed, std::vector<std::string> &folders)
    : m_tree(tree)
    , m_shadowed(shadowed)
    , m_folders(folders)
{
}

void Merger::add(const DirectoryNode &root, std::uint8_t archive)
{
    if (m_layers.size() <= archive)
        m_layers.resize(archive + 1u);
    m_queue.push({&root, &m_tree.root()}, archive);
}

// Queues, before `item` merges, the merge of everything below the
// directories it will replace whole or empty of earlier versions.
void Merger::prepare(const MergeStep &item, std::uint8_t archive, std::vector<DirectoryNode *> &first)
{
    m_layer = &m_layers[archive];
    PathSteps &steps = stepsOf(item);
    if (!steps.anyFile())
        return;
    DirectoryNode &to = *item.to;
    const auto replaced = [&](DirectoryNode *child, const PathStep *step) {
        if (step && step->file && !m_layer->added.contains(child))
            first.push_back(child);
    };
    if (MergeIndex *index = m_layer->madeIndex(to)) {
        for (const PathStep &step : steps)
            if (step.file)
                index->children().find(steps.keyOf(step), step.hash, [&](DirectoryNode *child) {
                    replaced(child, &step);
                    return true;
                });
    } else {
        for (int i = 0; i < to.childCount(); ++i) {
            pathkey::folderKey(m_key, to.child(i)->text());
            replaced(to.child(i), steps.find(m_key));
        }
    }
}

// Merges one step of a later archive, queueing what it asks of the
// directories below in theirs.
void Merger::mergeStep(const MergeStep &item, std::uint8_t archive)
{
    m_layer = &m_layers[archive];
    m_batch.clear();
    visit(item, archive);
    m_ownFrom = nullptr;
    // Last pushed, first merged: a directory's steps are merged in the
    // order a walk of the later archive meets them.
    for (auto it = m_batch.rbegin(); it != m_batch.rend(); ++it)
        m_queue.push(*it, archive);
}

// Done with what the archive's steps did to the directory for now.
void Merger::finish(DirectoryNode &node, std::uint8_t archive)
{
    m_layers[archive].finish(node, m_tree, m_graveyard);
}

// The later directory is the small one: its steps are looked up while the
// merged one is walked once; or, where many later ones merge into it, in
// its index.
void Merger::visit(const MergeStep &item, std::uint8_t archive)
{
    MergeLayer::Group *group = item.group == NoGroup ? nullptr : &m_layer->group(item.group);
    PathSteps &steps = stepsOf(item);
    Visit visit{item, archive, group, steps, m_layer->indexOf(item)};
    m_extras.clear();
    m_gone.assign(visit.index ? 0 : static_cast<std::size_t>(item.to->entries().count()), false);
    m_removed.clear();
    if (!steps.empty()) {
        replaceFiles(visit);
        replaceFolders(visit);
    }
    if ((!item.shadowOnly && !item.from->entries().empty()) || visit.gone > 0)
        addEntries(visit);
    if (group)
        queueGroup(visit);
    else
        queueBelow(visit);
}

// The earlier versions the steps' files replace: shadowed, marked gone, and
// the first of each file's noted as its place.
void Merger::replaceFiles(Visit &visit)
{
    const MergeStep &item = visit.item;
    DirectoryNode &to = *item.to;
    const EntryList &entries = to.entries();
    if (visit.index) {
        visit.index->findFiles(visit.steps, visit.archive, m_matches);
        for (const auto &[i, step] : m_matches) {
            shadow(entries[static_cast<int>(i)], to, visit.archive);
            visit.index->setGone(i, true);
            if (!item.shadowOnly && step->file && step->place < 0)
                step->place = i;
        }
        return;
    }
    for (int i = 0; i < entries.count(); ++i) {
        const EntryRecord &entry = entries[i];
        if (!entry.isFile() || entry.archive >= visit.archive || !visit.steps.mayBeFile(entry))
            continue;
        pathkey::fileKey(m_key, entry);
        PathStep *step = visit.steps.find(m_key);
        if (!step)
            continue;
        shadow(entry, to, visit.archive);
        m_gone[static_cast<std::size_t>(i)] = true;
        ++visit.gone;
        if (!item.shadowOnly && step->file && step->place < 0)
            step->place = i;
    }
}

// The earlier sub-directories of the steps' keys: one a later file replaces
// goes whole (or, where another later directory merged into it, keeps what
// that one brought); the first of a later directory's key is merged into,
// the others beside it are the extras, to be replaced by the path's group.
void Merger::replaceFolders(Visit &visit)
{
    const MergeStep &item = visit.item;
    DirectoryNode &to = *item.to;
    PathSteps &steps = visit.steps;
    m_found.clear();
    if (visit.index) {
        for (PathStep &step : steps) {
            // Where the earlier directories beside the one merged into
            // already wait for this path's group, only that one is asked for.
            const bool mayWait = !step.file && !item.shadowOnly && item.repeated;
            int first = -1;
            visit.index->children().find(steps.keyOf(step), step.hash, [&](DirectoryNode *child) {
                m_found.emplace_back(child->row(), &step);
                if (first < 0)
                    first = mayWait && m_layer->groupOf.contains({&to, std::string(steps.keyOf(step))});
                return first == 0;
            });
        }
        std::sort(m_found.begin(), m_found.end());
    } else {
        for (int i = 0; i < to.childCount(); ++i) {
            pathkey::folderKey(m_key, to.child(i)->text());
            if (PathStep *step = steps.find(m_key))
                m_found.emplace_back(i, step);
        }
    }
    for (const auto &[i, step] : m_found) {
        DirectoryNode *child = to.child(i);
        if (step->file && !m_layer->added.contains(child)) {
            // Another directory of the later archive merged into it: what
            // that one brought stays, as in its archive.
            if (m_layer->merged.contains(child)) {
                shadowEarlier(*child, visit.archive);
            } else {
                shadowWhole(*child, visit.archive);
                m_removed.push_back(i);
            }
        } else if (step->folder) {
            if (!item.shadowOnly && !step->into)
                step->into = child;
            else
                m_extras.emplace_back(step, child);
        }
    }
    if (visit.index)
        visit.index->replace(m_removed);
    else if (!m_removed.empty())
        m_tree.removeChildren(to, m_removed, &m_graveyard);
}

// The later directory's entries: a file takes the place of the first
// version it replaces, the rest follow; what is gone goes.
void Merger::addEntries(Visit &visit)
{
    const MergeStep &item = visit.item;
    std::vector<EntryRecord> &records = DirectoryTree::changeEntries(*item.to);
    // An earlier directory beside the one merged into gets nothing.
    static const EntryList none;
    const EntryList &added = item.shadowOnly ? none : item.from->entries();
    for (EntryRecord entry : added) {
        entry.archive = visit.archive;
        if (entry.isFile()) {
            pathkey::fileKey(m_key, entry);
            PathStep &step = *visit.steps.find(m_key);
            if (step.place >= 0) {
                const auto place = static_cast<std::size_t>(step.place);
                records[place] = entry;
                if (visit.index) {
                    visit.index->setGone(place, false);
                } else {
                    m_gone[place] = false;
                    --visit.gone;
                }
                step.place = -1; // a second file of the path stays, as in its archive
                continue;
            }
        }
        records.push_back(entry);
        m_gone.push_back(false);
    }
    if (visit.gone > 0) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (!m_gone[i])
                records[kept++] = records[i];
        records.resize(kept);
    }
    // Trimmed at once, unless more of the later archive's directories are
    // to merge into it: then only once half of it is spare room, so that
    // thousands of them cost no more than one each.
    if (item.repeated ? records.capacity() / 2 > records.size() : records.capacity() > records.size())
        records.shrink_to_fit();
}

// Every earlier directory of a path gets its versions replaced, not only
// the first, which the later one merges into: each once, by all the later
// directories of the path together. A group's step asks that of the extras
// below it, by the groups of their paths.
void Merger::queueGroup(Visit &visit)
{
    if (!m_extras.empty())
        m_layer->split(*visit.group);
    for (const auto &[step, extra] : m_extras)
        m_batch.push_back({nullptr, extra, true, visit.item.repeated || step->folders, step->group});
}

// What each sub-directory of the later directory asks: a merge into the
// first earlier directory of its key (made where there is none), and of the
// extras beside it, by the group of its path.
void Merger::queueBelow(Visit &visit)
{
    const MergeStep &item = visit.item;
    DirectoryNode &to = *item.to;
    const auto byStep = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(m_extras.begin(), m_extras.end(), byStep);
    const DirectoryNode &from = *item.from;
    for (int i = 0; i < from.childCount(); ++i) {
        const DirectoryNode *child = from.child(i);
        pathkey::folderKey(m_key, child->text());
        PathStep &step = *visit.steps.find(m_key);
        const bool repeated = item.repeated || step.folders;
        const auto extras = std::equal_range(m_extras.begin(), m_extras.end(),
                                             std::pair<PathStep *, DirectoryNode *>{&step, nullptr}, byStep);
        const bool hasExtras = extras.first != extras.second;
        if (step.group == NoGroup && hasExtras && !item.repeated) {
            step.group = m_layer->newGroup();
            for (auto it = extras.first; it != extras.second; ++it)
                m_batch.push_back({nullptr, it->second, true, repeated, step.group});
        } else if (step.group == NoGroup && item.repeated && (hasExtras || !m_layer->groupOf.empty())) {
            // Many later directories merge into `to`, each bringing some of
            // the path's: one group gathers them all, and the earlier
            // directories beside wait for the last. A visit that knows the
            // group asks only for the one merged into.
            const std::pair<const DirectoryNode *, std::string> path{&to, std::string(visit.steps.keyOf(step))};
            if (hasExtras) {
                auto [known, added] = m_layer->groupOf.try_emplace(path, 0);
                if (added) {
                    known->second = m_layer->newGroup();
                    for (auto it = extras.first; it != extras.second; ++it)
                        m_queue.pushLate({nullptr, it->second, true, repeated, known->second}, visit.archive);
                }
                step.group = known->second;
            } else if (const auto known = m_layer->groupOf.find(path); known != m_layer->groupOf.end()) {
                step.group = known->second;
            }
        }
        if (step.group != NoGroup)
            m_layer->group(step.group).froms.push_back(child);
        if (!step.into) {
            step.into = &m_tree.addChild(to, child->text());
            m_layer->added.insert(step.into);
            if (visit.index)
                visit.index->children().add(step.hash, *step.into);
        } else if (repeated) {
            m_layer->merged.try_emplace(step.into);
        }
        m_batch.push_back({child, step.into, false, repeated});
    }
}

// The steps of `item`, gathered once.
PathSteps &Merger::stepsOf(const MergeStep &item)
{
    MergeLayer::Group *group = item.group == NoGroup ? nullptr : &m_layer->group(item.group);
    if (group && !group->collected) {
        group->steps.collect(group->froms);
        group->collected = true;
    } else if (!group && m_ownFrom != item.from) {
        m_from.assign(1, item.from);
        m_own.collect(m_from);
        m_ownFrom = item.from;
    }
    return group ? group->steps : m_own;
}

// Replaces the earlier versions below a directory that a later file
// replaces, keeping what the later archive's own directories put there.
void Merger::shadowEarlier(DirectoryNode &directory, std::uint8_t by)
{
    std::vector<DirectoryNode *> pending{&directory};
    std::vector<int> removed;
    while (!pending.empty()) {
        DirectoryNode *node = pending.back();
        pending.pop_back();
        const auto earlier = [by](const EntryRecord &entry) { return entry.archive < by; };
        MergeIndex *index = m_layer->madeIndex(*node);
        if (index)
            index->takeOut(m_tree, m_graveyard);
        if (std::any_of(node->entries().begin(), node->entries().end(), earlier)) {
            // Versions its index marks gone are shadowed already.
            const EntryList &entries = node->entries();
            for (int i = 0; i < entries.count(); ++i)
                if (entries[i].isFile() && earlier(entries[i])
                    && !(index && index->isGone(static_cast<std::size_t>(i))))
                    shadow(entries[i], *node, by);
            std::erase_if(DirectoryTree::changeEntries(*node), earlier);
        }
        // What stays is the later archive's own, some directories gone:
        // indexed again if asked.
        if (index)
            index->clear();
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
            m_tree.removeChildren(*node, removed, &m_graveyard);
    }
}

// Shadows every file below a directory that is about to go, and forgets
// its folders: their nodes' memory will serve others.
void Merger::shadowWhole(const DirectoryNode &directory, std::uint8_t by)
{
    std::vector<const DirectoryNode *> pending{&directory};
    while (!pending.empty()) {
        const DirectoryNode *node = pending.back();
        pending.pop_back();
        // Versions its index marks gone are shadowed already.
        MergeIndex *index = m_layer->madeIndex(*node);
        if (index)
            index->takeOut(m_tree, m_graveyard); // those were shadowed when replaced
        const EntryList &entries = node->entries();
        for (int i = 0; i < entries.count(); ++i)
            if (entries[i].isFile() && !(index && index->isGone(static_cast<std::size_t>(i))))
                shadow(entries[i], *node, by);
        m_layer->forget(*node);
        m_folderOf.erase(node);
        // What waits for it waits for nothing: those of this archive that
        // wait for the whole archive, no more.
        m_queue.forget(*node);
        m_lastFolder = {};
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
}

void Merger::shadow(const EntryRecord &entry, const DirectoryNode &folder, std::uint8_t by)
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

} // namespace quarn
