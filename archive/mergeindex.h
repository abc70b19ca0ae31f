#pragma once

#include "archive/childindex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quarn {

class DirectoryNode;
class DirectoryTree;
class PathSteps;
struct PathStep;

// A directory of the tree that many later directories of one archive merge
// into, or whose versions many groups replace, indexed for them: its files
// by the hash of their keys, its sub-directories in a ChildIndex. What they
// replace is marked gone rather than taken out, so that the positions stay
// true, and goes once all have merged: each of them then costs its own
// size, not the directory's.
class MergeIndex {
public:
    // None until made, and again once cleared.
    bool made() const { return m_node != nullptr; }
    // The index of what `node` holds now.
    void make(DirectoryNode &node);
    // Forgets all: what the directory holds has changed otherwise.
    void clear() { *this = {}; }

    // The earlier versions (of archives before `archive`) that the files
    // of `steps` replace and no one marked gone yet, each with its position
    // and step, into `matches` (replacing what it held) in the directory's
    // order, as a walk of it finds them.
    void findFiles(PathSteps &steps, std::uint8_t archive,
                   std::vector<std::pair<std::uint32_t, PathStep *>> &matches) const;
    bool isGone(std::size_t position) const { return position < m_gone.size() && m_gone[position]; }
    void setGone(std::size_t position, bool gone) { m_gone[position] = gone; }
    // Takes out every version marked gone.
    void dropGone();

    ChildIndex &children() { return m_children; }
    // The sub-directories at `rows` (ascending) are replaced whole, and
    // shadowed already: they go from the index now, from the tree with
    // takeOut().
    void replace(const std::vector<int> &rows);
    // Takes the directories replaced so far out of the tree together (one
    // at a time costs the rest's number each), into `graveyard`.
    void takeOut(DirectoryTree &tree, std::vector<std::unique_ptr<DirectoryNode>> &graveyard);

private:
    DirectoryNode *m_node = nullptr;
    std::vector<std::pair<std::size_t, std::uint32_t>> m_files; // hash, position; sorted
    std::vector<bool> m_gone;
    ChildIndex m_children;
    std::vector<int> m_replaced; // rows
};

} // namespace quarn
