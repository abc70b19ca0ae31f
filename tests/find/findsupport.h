/*
 * Lets the find tests build a nested archive tree in a few calls, since the node returned can
 * serve as the parent of the next call.
 */
#pragma once

#include "archive/directorytree.h"

#include <initializer_list>
#include <string>

namespace quarn::test {

// Adds a directory holding `entries` below `parent`.
inline DirectoryNode &dirWith(DirectoryTree &tree, DirectoryNode &parent, const std::string &text,
                              std::initializer_list<EntryRecord> entries)
{
    DirectoryNode &node = tree.addChild(parent, text);
    for (const EntryRecord &entry : entries)
        DirectoryTree::addEntry(node, entry);
    return node;
}

} // namespace quarn::test
