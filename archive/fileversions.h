#pragma once

#include "archive/entryrecord.h"

#include <string_view>
#include <vector>

namespace quarn {

class ArchiveStack;

// Every version of one file's path in a stack, in load order: the versions
// later archives replace, then those the merged tree holds (the top one;
// several where one archive holds its path more than once). Of one archive,
// in that archive's order. `folder` is the directory texts above the file
// from level 1 down, each followed by '/' (as ArchiveStack::shadowedFolder()
// gives them), compared ignoring case as the stack compares paths. A path
// of one version alone gives that one. Merges the directories along the
// path, and no others.
std::vector<EntryRecord> fileVersions(const ArchiveStack &stack, std::string_view folder, const EntryRecord &file);

} // namespace quarn
