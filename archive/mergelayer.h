#pragma once

#include "archive/mergeindex.h"
#include "archive/mergequeue.h"
#include "archive/pathsteps.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quarn {

class DirectoryNode;
class DirectoryTree;

// What the merge of one later archive keeps until the stack has merged (the
// words are those of merger.cpp).
class MergeLayer {
public:
    // The later directories of one path that replace versions in every
    // earlier directory of the path beside the one merged into. Their steps
    // are gathered once, however many earlier directories there are: each
    // of those costs its own size, not the group's.
    struct Group {
        std::vector<const DirectoryNode *> froms;
        PathSteps steps;
        bool collected = false;
        bool split = false; // the groups of its steps are made
    };

    // Directories the archive made in the tree.
    std::unordered_set<const DirectoryNode *> added;
    // Merged into from more than one of its directories; only those are
    // told. And how often visited.
    std::unordered_map<const DirectoryNode *, int> merged;
    // The group of each path below a directory many later ones merge into;
    // their earlier directories beside the one merged into wait late, until
    // every later directory has merged.
    std::map<std::pair<const DirectoryNode *, std::string>, GroupId> groupOf;

    // The index of what `step` merges into, made once walking it costs
    // more; or none.
    MergeIndex *indexOf(const MergeStep &step);
    // The index of `node` if made, or none.
    MergeIndex *madeIndex(const DirectoryNode &node);
    // Done with what the archive's steps did to `node` for now: what its
    // index marks gone goes, replaced directories into `graveyard`.
    void finish(DirectoryNode &node, DirectoryTree &tree, std::vector<std::unique_ptr<DirectoryNode>> &graveyard);

    // A new group, empty; the others stay where they are.
    GroupId newGroup();
    Group &group(GroupId id) { return m_groups[id]; }
    // Makes the group of each directory step of `group`'s directories, once.
    void split(Group &group);

    // `node` is about to go, shadowed whole: nothing of it is kept.
    void forget(const DirectoryNode &node);

private:
    // Earlier directories beside the one merged into, and how often their
    // versions were replaced by a group.
    std::unordered_map<const DirectoryNode *, int> m_extraVisits;
    std::unordered_map<const DirectoryNode *, MergeIndex> m_indexes; // see indexOf()
    std::deque<Group> m_groups; // a deque keeps each where it is
    std::string m_key;          // used again for each key
};

} // namespace quarn
