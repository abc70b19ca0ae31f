#pragma once

#include "archive/directorytree.h"

namespace quarn {

// One entry of an archive's tree by where it stands: its directory and its
// row there. A reference, never a copy of the record; valid while the tree
// lives.
struct EntryRef {
    const DirectoryNode *node = nullptr;
    int row = 0;

    const EntryRecord &entry() const { return node->entries()[row]; }
    friend bool operator==(const EntryRef &, const EntryRef &) = default;
};

} // namespace quarn
