#pragma once

#include "export/bulkplan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// The folders and files of a mounted archive, laid out once from the plan
// of a rip of the whole archive: the same names and the same paths, and a
// folder only where a file lies below it, as a rip makes them. Nodes are
// numbered from 0, the root; a folder's children are consecutive nodes in
// the byte order of their names, so that finding a name is a binary search.
// A node costs 16 bytes and its name, kept with every other in one pool.
// Once laid out, nothing changes.
class MountTree {
public:
    enum class Kind : std::uint8_t {
        Folder,
        File,    // an entry's bytes
        Picture, // the PNG picture of a DTX texture
    };

    static constexpr std::uint32_t Root = 0;
    static constexpr std::uint32_t NoNode = UINT32_MAX;

    // `plan` must be made for the archive's root.
    explicit MountTree(const BulkPlan &plan);

    std::uint32_t nodeCount() const { return static_cast<std::uint32_t>(m_nodes.size()); }
    Kind kind(std::uint32_t node) const { return m_nodes[node].kind; }
    // The node's name in UTF-8, NUL-terminated; empty for the root.
    const char *name(std::uint32_t node) const { return m_names.data() + m_nodes[node].nameOffset; }
    std::string_view nameView(std::uint32_t node) const { return {name(node), m_nodes[node].nameLength}; }
    // The folder that holds `node`; the root holds itself.
    std::uint32_t parent(std::uint32_t node) const;
    // The node's path from the root, for messages: "textures/sky.png".
    std::string path(std::uint32_t node) const;

    // A folder's children are the nodes firstChild .. firstChild + childCount - 1.
    std::uint32_t firstChild(std::uint32_t folder) const { return folderOf(folder).firstChild; }
    std::uint32_t childCount(std::uint32_t folder) const { return folderOf(folder).childCount; }
    std::uint32_t subfolderCount(std::uint32_t folder) const { return folderOf(folder).subfolders; }
    // The child of `folder` called `name`, or NoNode.
    std::uint32_t lookup(std::uint32_t folder, std::string_view name) const;

    // Where the bytes of a file lie in the archive; for a picture, those of
    // its texture.
    std::int64_t position(std::uint32_t node) const { return m_nodes[node].position; }
    std::int64_t size(std::uint32_t node) const { return m_nodes[node].size; }
    // The archive of the stack those bytes lie in (EntryRecord::archive).
    std::uint8_t archive(std::uint32_t node) const { return m_nodes[node].archive; }

    // What the plan leaves out, one problem each: files it refuses or finds
    // twice, and directories whose whole subtree it skips.
    const std::vector<BulkProblem> &leftOut() const { return m_leftOut; }
    // Entries that are not files, left out without a word, as a rip does.
    int notFiles() const { return m_notFiles; }

private:
    struct Node {
        std::uint32_t nameOffset;
        std::uint8_t nameLength;
        Kind kind;
        std::uint8_t archive;
        std::int32_t position; // a folder's: its index into m_folders
        std::int32_t size;
    };
    struct Folder {
        std::uint32_t node;
        std::uint32_t firstChild;
        std::uint32_t childCount;
        std::uint32_t subfolders;
    };

    const Folder &folderOf(std::uint32_t node) const { return m_folders[static_cast<std::uint32_t>(m_nodes[node].position)]; }
    std::uint32_t addName(std::string_view name);

    std::vector<Node> m_nodes;
    std::vector<Folder> m_folders; // in the order of their children's nodes
    std::string m_names;
    std::vector<BulkProblem> m_leftOut;
    int m_notFiles = 0;
};

} // namespace quarn
