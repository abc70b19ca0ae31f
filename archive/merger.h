#pragma once

#include "archive/archivestack.h"
#include "archive/mergelayer.h"
#include "archive/mergequeue.h"
#include "archive/pathsteps.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarn {

class DirectoryNode;
class DirectoryTree;

// Merges later archives into the tree in hand, directory by directory, a
// directory when it is asked for, by the rule of load order (see
// ArchiveStack; the words and what always holds are at the top of
// merger.cpp). What it replaces goes to the log of shadowed versions, each
// with the number of its folder's text in `folders`.
class Merger final : private MergeQueue::Rule {
public:
    Merger(DirectoryTree &tree, std::vector<ShadowedEntry> &shadowed, std::vector<std::string> &folders);

    // Queues the merge of a later archive's root into the tree's root.
    void add(const DirectoryNode &root, std::uint8_t archive);
    // Merges the directory's own entries and sub-directories, its parent
    // being merged; with `below`, all below it too.
    void merge(DirectoryNode &node, bool below) { m_queue.run(node, below, *this); }
    bool waiting() const { return m_queue.waiting(); }

private:
    // One step being merged: what the phases of its visit share.
    struct Visit {
        const MergeStep &item;
        std::uint8_t archive;
        MergeLayer::Group *group; // of a shadow-only step
        PathSteps &steps;
        MergeIndex *index;    // of the directory merged into, or none while a walk costs no more
        std::size_t gone = 0; // versions m_gone marks
    };

    void prepare(const MergeStep &item, std::uint8_t archive, std::vector<DirectoryNode *> &first) override;
    void mergeStep(const MergeStep &item, std::uint8_t archive) override;
    void finish(DirectoryNode &node, std::uint8_t archive) override;

    void visit(const MergeStep &item, std::uint8_t archive);
    void replaceFiles(Visit &visit);
    void replaceFolders(Visit &visit);
    void addEntries(Visit &visit);
    void queueGroup(Visit &visit);
    void queueBelow(Visit &visit);

    PathSteps &stepsOf(const MergeStep &item);

    void shadowEarlier(DirectoryNode &directory, std::uint8_t by);
    void shadowWhole(const DirectoryNode &directory, std::uint8_t by);
    void shadow(const EntryRecord &entry, const DirectoryNode &folder, std::uint8_t by);

    DirectoryTree &m_tree;
    std::vector<ShadowedEntry> &m_shadowed;
    std::vector<std::string> &m_folders;
    std::unordered_map<const DirectoryNode *, std::uint32_t> m_folderOf;
    std::pair<const DirectoryNode *, std::uint32_t> m_lastFolder{};
    MergeQueue m_queue;
    std::deque<MergeLayer> m_layers; // by archive
    MergeLayer *m_layer = nullptr;   // of the archive whose step merges
    // Directories taken out, kept until the stack has merged, so that what
    // still names them never names a directory made after them.
    std::vector<std::unique_ptr<DirectoryNode>> m_graveyard;
    std::vector<MergeStep> m_batch; // what a step asks of the directories below
    std::vector<std::pair<PathStep *, DirectoryNode *>> m_extras; // see replaceFolders()
    std::vector<std::pair<std::uint32_t, PathStep *>> m_matches;  // position, step
    std::vector<std::pair<int, PathStep *>> m_found;              // row of a directory, step
    // Used again for each directory, so that no step allocates.
    std::string m_key;
    std::vector<const DirectoryNode *> m_from;
    PathSteps m_own;                          // of the one later directory merged
    const DirectoryNode *m_ownFrom = nullptr; // that m_own holds the steps of
    std::vector<bool> m_gone;
    std::vector<int> m_removed;
};

} // namespace quarn
