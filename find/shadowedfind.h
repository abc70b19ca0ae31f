#pragma once

#include "find/fileindex.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace quarn {

class ArchiveStack;
class DirectoryNode;
class PathPattern;

// The versions of a stack's files that later archives replace (numbers
// into ArchiveStack::shadowed()) whose paths match `pattern` and whose
// folders lie within `scope`, a directory of the merged tree (null: the
// whole stack), its path compared ignoring case as the merge does. In
// `order` as FileIndex::find orders files, ties in the stack's order
// (Archive: that order). Nothing once `cancel` is set.
std::optional<std::vector<std::uint32_t>> findShadowed(const ArchiveStack &stack, const PathPattern &pattern,
                                                       const DirectoryNode *scope, FileIndex::Order order,
                                                       const std::atomic<bool> *cancel = nullptr);

} // namespace quarn
