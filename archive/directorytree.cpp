#include "archive/directorytree.h"

#include <string>

namespace quarn {

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")")
{
}

const EntryRecord &EntryList::get(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return m_records[static_cast<std::size_t>(index)];
}

DirectoryNode::DirectoryNode(std::string text, std::shared_ptr<EntryList> entries, DirectoryNode *parent, int row)
    : m_text(std::move(text))
    , m_entries(std::move(entries))
    , m_parent(parent)
    , m_level(parent ? parent->m_level + 1 : 0)
    , m_row(row)
    , m_imageIndex(parent ? FolderImage : RootImage)
{
    if (!m_entries)
        m_entries = std::make_shared<EntryList>();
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

DirectoryTree::~DirectoryTree() = default;

void DirectoryTree::aboutToChange()
{
    if (m_changePending)
        return;
    m_changePending = true;
    if (m_observer)
        m_observer->treeAboutToChange();
}

void DirectoryTree::changed()
{
    if (m_updateDepth > 0 || !m_changePending)
        return;
    m_changePending = false;
    if (m_observer)
        m_observer->treeChanged();
}

void DirectoryTree::clear()
{
    aboutToChange();
    m_topLevel.clear();
    m_nodeCount = 0;
    m_sourcePath.clear();
    changed();
}

DirectoryNode *DirectoryTree::addRoot(std::string text, std::shared_ptr<EntryList> entries)
{
    aboutToChange();
    auto node = std::unique_ptr<DirectoryNode>(new DirectoryNode(std::move(text), std::move(entries), nullptr, 0));
    m_topLevel.insert(m_topLevel.begin(), std::move(node));
    for (std::size_t i = 0; i < m_topLevel.size(); ++i)
        m_topLevel[i]->m_row = static_cast<int>(i);
    ++m_nodeCount;
    DirectoryNode *added = m_topLevel.front().get();
    changed();
    return added;
}

DirectoryNode *DirectoryTree::addChild(DirectoryNode *parent, std::string text, std::shared_ptr<EntryList> entries)
{
    aboutToChange();
    auto &children = parent->m_children;
    children.push_back(std::unique_ptr<DirectoryNode>(
        new DirectoryNode(std::move(text), std::move(entries), parent, static_cast<int>(children.size()))));
    ++m_nodeCount;
    DirectoryNode *added = children.back().get();
    changed();
    return added;
}

void DirectoryTree::beginUpdate()
{
    ++m_updateDepth;
}

void DirectoryTree::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        changed();
}

} // namespace quarn
