#pragma once

#include "archive/directorytree.h"

#include <memory>

namespace quarn {

class ArchiveStack;

// The tree of archives in load order as a window browses it: every
// accessor merges the directory it reads before reading it, so that what it
// hands out is whole and stays as it is. A window that shows a large stack
// thus merges only the directories it shows, and none of its code has to
// remember to. Of one archive, or of a tree alone, nothing is merged.
class BrowsedTree {
public:
    explicit BrowsedTree(std::shared_ptr<const ArchiveStack> stack);
    explicit BrowsedTree(std::shared_ptr<const DirectoryTree> tree);
    ~BrowsedTree();
    BrowsedTree(const BrowsedTree &) = delete;
    BrowsedTree &operator=(const BrowsedTree &) = delete;

    // Merged when the stack was opened.
    const DirectoryNode &root() const { return m_tree->root(); }

    // `node`, a directory of this tree, merged: its entries and
    // sub-directories are whole.
    const DirectoryNode &merged(const DirectoryNode &node) const;
    int childCount(const DirectoryNode &node) const { return merged(node).childCount(); }
    const DirectoryNode *child(const DirectoryNode &node, int row) const { return merged(node).child(row); }
    const EntryList &entries(const DirectoryNode &node) const { return merged(node).entries(); }
    std::shared_ptr<const EntryList> sharedEntries(const DirectoryNode &node) const
    {
        return merged(node).sharedEntries();
    }

private:
    std::shared_ptr<const ArchiveStack> m_stack; // null for a tree alone
    std::shared_ptr<const DirectoryTree> m_tree; // its nodes, merged as they are read
};

} // namespace quarn
