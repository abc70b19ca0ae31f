#pragma once

#include "archive/entryrecord.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

// One directory of the archive. Its entry list is shared, so that a view
// still showing the list keeps it alive after the tree has been replaced.
class DirectoryNode {
public:
    ~DirectoryNode();
    DirectoryNode(const DirectoryNode &) = delete;
    DirectoryNode &operator=(const DirectoryNode &) = delete;

    // The directory's name, at most 40 bytes as stored; the root's text is
    // the archive's path, whole.
    const std::string &text() const { return m_text; }
    const EntryList &entries() const { return *m_entries; }
    std::shared_ptr<const EntryList> sharedEntries() const { return m_entries; }
    const DirectoryNode *parent() const { return m_parent; }
    bool isRoot() const { return m_parent == nullptr; }
    // 0 for the root, one more for each directory below it.
    int level() const { return m_level; }

    int childCount() const { return static_cast<int>(m_children.size()); }
    const DirectoryNode *child(int i) const { return m_children[static_cast<std::size_t>(i)].get(); }
    DirectoryNode *child(int i) { return m_children[static_cast<std::size_t>(i)].get(); }
    // Position of this node among its parent's children; 0 for the root.
    int row() const { return m_row; }

    // True when `ancestor` is this node or stands above it.
    bool isWithin(const DirectoryNode *ancestor) const;

private:
    friend class DirectoryTree;
    DirectoryNode(std::string text, DirectoryNode *parent, int row);

    std::string m_text;
    std::shared_ptr<EntryList> m_entries;
    DirectoryNode *m_parent;
    std::vector<std::unique_ptr<DirectoryNode>> m_children;
    int m_level;
    int m_row;
};

// The directories of one archive under its root. The reader fills a fresh
// tree; once read, nobody changes it.
class DirectoryTree {
public:
    // A tree holding only the root, whose text is the archive's path.
    explicit DirectoryTree(std::string archivePath);
    DirectoryTree(const DirectoryTree &) = delete;
    DirectoryTree &operator=(const DirectoryTree &) = delete;

    const DirectoryNode &root() const { return *m_root; }
    DirectoryNode &root() { return *m_root; }
    int nodeCount() const { return m_nodeCount; }

    // Appends a node as the parent's last child.
    DirectoryNode &addChild(DirectoryNode &parent, std::string text);
    // Appends a record to the node's entry list.
    static void addEntry(DirectoryNode &node, const EntryRecord &record) { node.m_entries->append(record); }
    // The whole list of a node of a tree being read, which nobody else
    // holds yet: a copy in room of its exact size, or the records themselves.
    static void setEntries(DirectoryNode &node, const std::vector<EntryRecord> &records)
    {
        *node.m_entries = EntryList(std::vector<EntryRecord>(records.begin(), records.end()));
    }
    static void setEntries(DirectoryNode &node, std::vector<EntryRecord> &&records)
    {
        *node.m_entries = EntryList(std::move(records));
    }

    // For one that builds a tree out of another (archives in load order):
    // the node's records to change in place. A list anybody else still holds
    // (a view, a tree sharing it) is copied first: they never see it change.
    static std::vector<EntryRecord> &changeEntries(DirectoryNode &node);
    // The same directories, each sharing this tree's entry list until
    // changeEntries() is asked for it.
    std::shared_ptr<DirectoryTree> sharingCopy() const;
    // Takes the children at `rows` (ascending) out, with all below them:
    // into `taken` where given, so that no node made meanwhile has the
    // address of one taken out; destroyed otherwise.
    void removeChildren(DirectoryNode &parent, const std::vector<int> &rows,
                        std::vector<std::unique_ptr<DirectoryNode>> *taken = nullptr);

private:
    std::unique_ptr<DirectoryNode> m_root;
    int m_nodeCount = 1;
};

} // namespace quarn
