/*
 * Reads go through the stack, which merges the directory first, and the caller gets back the same
 * node it passed in.
 */
#include "archive/browsedtree.h"

#include "archive/archivestack.h"

#include <utility>

namespace quarn {

// sharedTree() would merge the whole stack here.
BrowsedTree::BrowsedTree(std::shared_ptr<const ArchiveStack> stack)
    : m_stack(std::move(stack))
    , m_tree(m_stack->sharedTreeSoFar())
{
}

BrowsedTree::BrowsedTree(std::shared_ptr<const DirectoryTree> tree)
    : m_tree(std::move(tree))
{
}

BrowsedTree::~BrowsedTree() = default;

const DirectoryNode &BrowsedTree::merged(const DirectoryNode &node) const
{
    if (m_stack)
        m_stack->mergeFolder(node);
    return node;
}

} // namespace quarn
