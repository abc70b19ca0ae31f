/*
 * Decides, for one later archive, when a directory is looked up in an index instead of walked, and
 * makes the groups that replace versions in earlier directories. Merger calls indexOf() at each
 * visit, which counts it, and madeIndex() where nothing may be counted or made. split() needs the
 * group's steps collected first.
 */
#include "archive/mergelayer.h"

#include "archive/directorytree.h"

namespace quarn {

namespace {

// A directory many steps visit: the first few walk it, the rest look it up
// in its index.
constexpr int WalkingVisits = 2;

} // namespace

MergeIndex *MergeLayer::indexOf(const MergeStep &step)
{
    DirectoryNode &to = *step.to;
    int *visits = nullptr;
    if (step.shadowOnly) {
        visits = &m_extraVisits[&to];
    } else if (step.repeated) {
        if (const auto found = merged.find(&to); found != merged.end())
            visits = &found->second;
    }
    // Counted visits one and two walk, the third makes the index; a step that is not counted still
    // gets an index made for others.
    if (!visits || ++*visits <= WalkingVisits) {
        // Once indexed, always: a walk would move what it points at.
        const auto known = m_indexes.empty() ? m_indexes.end() : m_indexes.find(&to);
        return known != m_indexes.end() && known->second.made() ? &known->second : nullptr;
    }
    MergeIndex &index = m_indexes[&to];
    if (!index.made())
        index.make(to);
    return &index;
}

MergeIndex *MergeLayer::madeIndex(const DirectoryNode &node)
{
    const auto indexed = m_indexes.find(&node);
    return indexed != m_indexes.end() && indexed->second.made() ? &indexed->second : nullptr;
}

void MergeLayer::finish(DirectoryNode &node, DirectoryTree &tree,
                        std::vector<std::unique_ptr<DirectoryNode>> &graveyard)
{
    const auto indexed = m_indexes.find(&node);
    if (indexed == m_indexes.end())
        return;
    MergeIndex &index = indexed->second;
    if (index.made()) {
        index.takeOut(tree, graveyard);
        index.dropGone();
    }
    // The visit counts stay, so a directory past its walks is indexed anew at its next counted
    // visit.
    m_indexes.erase(indexed);
}

GroupId MergeLayer::newGroup()
{
    m_groups.emplace_back();
    return static_cast<GroupId>(m_groups.size() - 1);
}

void MergeLayer::split(Group &group)
{
    if (group.split)
        return;
    group.split = true;
    for (const DirectoryNode *from : group.froms)
        for (int i = 0; i < from->childCount(); ++i) {
            const DirectoryNode *child = from->child(i);
            pathkey::folderKey(m_key, child->text());
            // Not checked for null, as the steps were collected from these same directories; case
            // twins find one step and so share its group.
            PathStep &step = *group.steps.find(m_key);
            if (step.group == NoGroup)
                step.group = newGroup();
            m_groups[step.group].froms.push_back(child);
        }
}

void MergeLayer::forget(const DirectoryNode &node)
{
    // Ends what madeIndex() returned for `node`: callers must be done with that pointer.
    m_indexes.erase(&node);
    merged.erase(&node);
    m_extraVisits.erase(&node);
}

} // namespace quarn
