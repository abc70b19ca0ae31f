#pragma once

// The model the reader builds of an archive, as text: one line per
// directory and per entry, in pre-order (a directory, its entries, then its
// sub-directories).
//
//   D<TAB>level<TAB>text
//   E<TAB>kind<TAB>position<TAB>size<TAB>typetag<TAB>name
//
// Bytes outside 0x20..0x7E, and the backslash, are written as \xHH.

#include <cstdio>
#include <string>

namespace quarn {

class DirectoryTree;

void dumpTree(const DirectoryTree &tree, std::FILE *out);
std::string treeDump(const DirectoryTree &tree);

} // namespace quarn
