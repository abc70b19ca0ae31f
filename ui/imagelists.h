#pragma once

#include <QIcon>
#include <QList>

namespace quarn {

// The two image lists, by the indices the rest of the program uses. Every
// odd index is a flat grey-and-white copy of the picture before it.
QList<QIcon> toolBarImages(); // open, rip, expand at 0, 2, 4
QList<QIcon> treeAndListImages(); // books, folder, page, figure, speaker, ambulance, globe
QIcon applicationIcon();

} // namespace quarn
