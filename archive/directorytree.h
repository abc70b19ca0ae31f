#pragma once

#include "archive/entryrecord.h"

#include <memory>
#include <string>
#include <vector>

namespace quarn {

class DirectoryTree;

// One directory of the archive. Its data is its entry list, shared so that a
// view still showing the list of a replaced tree keeps it alive.
class DirectoryNode {
public:
    static constexpr int RootImage = 0;
    static constexpr int FolderImage = 2;
    static constexpr int SelectedImage = 0;

    ~DirectoryNode();
    DirectoryNode(const DirectoryNode &) = delete;
    DirectoryNode &operator=(const DirectoryNode &) = delete;

    const std::string &text() const { return m_text; }
    const std::shared_ptr<EntryList> &data() const { return m_entries; }
    EntryList &entries() const { return *m_entries; }
    DirectoryNode *parent() const { return m_parent; }
    int level() const { return m_level; }
    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index) { m_imageIndex = index; }

    int childCount() const { return static_cast<int>(m_children.size()); }
    DirectoryNode *child(int i) const { return m_children[static_cast<std::size_t>(i)].get(); }
    // Position of this node among its parent's children (or among the top level).
    int row() const { return m_row; }

private:
    friend class DirectoryTree;
    DirectoryNode(std::string text, std::shared_ptr<EntryList> entries, DirectoryNode *parent, int row);

    std::string m_text;
    std::shared_ptr<EntryList> m_entries;
    DirectoryNode *m_parent;
    std::vector<std::unique_ptr<DirectoryNode>> m_children;
    int m_level;
    int m_row;
    int m_imageIndex = RootImage;
};

// Told about changes of the tree, so that a view can follow them. A batch of
// changes (or a single change outside a batch) is announced once before the
// first change and once after the last.
class TreeObserver {
public:
    virtual void treeAboutToChange() = 0;
    virtual void treeChanged() = 0;

protected:
    ~TreeObserver() = default;
};

// The directories of the open archive under one root node.
class DirectoryTree {
public:
    DirectoryTree() = default;
    ~DirectoryTree();
    DirectoryTree(const DirectoryTree &) = delete;
    DirectoryTree &operator=(const DirectoryTree &) = delete;

    void setObserver(TreeObserver *observer) { m_observer = observer; }

    void clear();
    // Adds a top-level node before any other, with image index 0.
    DirectoryNode *addRoot(std::string text, std::shared_ptr<EntryList> entries);
    // Appends a node as the parent's last child.
    DirectoryNode *addChild(DirectoryNode *parent, std::string text, std::shared_ptr<EntryList> entries);

    // Batches nest by a count; observers hear of the batch when it closes.
    void beginUpdate();
    void endUpdate();

    int nodeCount() const { return m_nodeCount; }
    int topLevelCount() const { return static_cast<int>(m_topLevel.size()); }
    DirectoryNode *topLevel(int i) const { return m_topLevel[static_cast<std::size_t>(i)].get(); }
    DirectoryNode *root() const { return m_topLevel.empty() ? nullptr : m_topLevel.front().get(); }

    // The archive file the nodes were read from. It differs from the path of
    // the last successful open when the last open failed half-way: what was
    // read of that archive stays, and is still read from that archive.
    const std::string &sourcePath() const { return m_sourcePath; }
    void setSourcePath(std::string path) { m_sourcePath = std::move(path); }

private:
    void aboutToChange();
    void changed();

    std::vector<std::unique_ptr<DirectoryNode>> m_topLevel;
    std::string m_sourcePath;
    TreeObserver *m_observer = nullptr;
    int m_nodeCount = 0;
    int m_updateDepth = 0;
    bool m_changePending = false;
};

// Releases a batch of the tree on every path out of a scope.
class TreeUpdateGuard {
public:
    explicit TreeUpdateGuard(DirectoryTree &tree)
        : m_tree(tree)
    {
        m_tree.beginUpdate();
    }
    ~TreeUpdateGuard() { m_tree.endUpdate(); }
    TreeUpdateGuard(const TreeUpdateGuard &) = delete;
    TreeUpdateGuard &operator=(const TreeUpdateGuard &) = delete;

private:
    DirectoryTree &m_tree;
};

} // namespace quarn
