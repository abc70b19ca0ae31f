#include "archive/directorytree.h"

#include <string>

namespace quarn {

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")")
{
}

const EntryRecord &EntryList::at(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return m_records[static_cast<std::size_t>(index)];
}

DirectoryNode::DirectoryNode(std::string text, DirectoryNode *parent, int row)
    : m_text(std::move(text))
    , m_entries(std::make_shared<EntryList>())
    , m_parent(parent)
    , m_level(parent ? parent->m_level + 1 : 0)
    , m_row(row)
{
}

DirectoryNode::~DirectoryNode()
{
    // A damaged archive can nest directories a hundred thousand deep; letting
    // each node destroy its children recursively would overflow the stack.
    // Flatten the subtree instead, so every node dies childless.
    std::vector<std::unique_ptr<DirectoryNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<DirectoryNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto &child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

bool DirectoryNode::isWithin(const DirectoryNode *ancestor) const
{
    for (const DirectoryNode *node = this; node; node = node->m_parent)
        if (node == ancestor)
            return true;
    return false;
}

DirectoryTree::DirectoryTree(std::string archivePath)
    : m_root(new DirectoryNode(std::move(archivePath), nullptr, 0))
{
}

DirectoryNode &DirectoryTree::addChild(DirectoryNode &parent, std::string text)
{
    auto &children = parent.m_children;
    children.push_back(
        std::unique_ptr<DirectoryNode>(new DirectoryNode(std::move(text), &parent, static_cast<int>(children.size()))));
    ++m_nodeCount;
    return *children.back();
}

} // namespace quarn
