/*
 * Grows, copies and prunes a tree in which parents own their children and a child points back with
 * a plain pointer. A copied tree shares its entry lists with the source until one side asks to
 * change a list, which is then separated first. Walks over whole subtrees keep pending nodes in a
 * vector, so deep nesting uses heap memory and not the call stack.
 */
#include "archive/directorytree.h"

#include <string>
#include <utility>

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
    // A null ancestor gives false, as the walk stops past the root before comparing.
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
    // The row is the child count before the push: the third child gets row 2.
    children.push_back(
        std::unique_ptr<DirectoryNode>(new DirectoryNode(std::move(text), &parent, static_cast<int>(children.size()))));
    ++m_nodeCount;
    return *children.back();
}

std::vector<EntryRecord> &DirectoryTree::changeEntries(DirectoryNode &node)
{
    // A count of 1 means this node alone holds the list. Otherwise the node switches to its own
    // copy, and the other holders keep the old one.
    if (node.m_entries.use_count() > 1)
        node.m_entries = std::make_shared<EntryList>(node.m_entries->m_records);
    return node.m_entries->m_records;
}

std::shared_ptr<DirectoryTree> DirectoryTree::sharingCopy() const
{
    auto copy = std::make_shared<DirectoryTree>(m_root->m_text);
    // Our own stack of pending nodes: a damaged archive nests deep.
    std::vector<std::pair<const DirectoryNode *, DirectoryNode *>> pending{{m_root.get(), copy->m_root.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->m_entries = from->m_entries;
        to->m_children.reserve(from->m_children.size());
        for (const auto &child : from->m_children)
            pending.emplace_back(child.get(), &copy->addChild(*to, child->m_text));
    }
    return copy;
}

void DirectoryTree::removeChildren(DirectoryNode &parent, const std::vector<int> &rows,
                                   std::vector<std::unique_ptr<DirectoryNode>> *taken)
{
    auto &children = parent.m_children;
    std::size_t kept = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        // One cursor passes over the rows, so they must ascend without duplicates: with {1, 1, 3}
        // it would stay at the second 1 and leave row 3 in place.
        if (next < rows.size() && static_cast<std::size_t>(rows[next]) == i) {
            ++next;
            std::vector<const DirectoryNode *> below{children[i].get()};
            while (!below.empty()) {
                const DirectoryNode *node = below.back();
                below.pop_back();
                --m_nodeCount;
                for (const auto &child : node->m_children)
                    below.push_back(child.get());
            }
            if (taken)
                taken->push_back(std::move(children[i]));
            else
                children[i].reset();
            continue;
        }
        // Set the row before the move, which leaves children[i] null. Removing rows 1 and 3 of
        // five turns old rows 0, 2 and 4 into 0, 1 and 2.
        children[i]->m_row = static_cast<int>(kept);
        if (kept != i)
            children[kept] = std::move(children[i]);
        ++kept;
    }
    // The slots past `kept` hold only null pointers by now.
    children.resize(kept);
}

} // namespace quarn
