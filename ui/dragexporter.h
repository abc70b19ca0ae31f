#pragma once

#include "archive/entryref.h"

#include <memory>
#include <vector>

class QMimeData;
class QWidget;

namespace quarn {

class ArchiveStack;

// What is dragged out of the program to a file manager or the desktop is
// ripped first into a private temporary folder (one for the whole run,
// removed when the program ends), and offered from there as text/uri-list
// for the file manager to copy. A rip that takes over half a second shows
// the progress dialog; what could not be ripped is reported, and the rest
// is offered.
class DragExporter {
public:
    // The files of `entries` that the rip wrote, offered one by one. Null
    // when none could be ripped, or the rip was cancelled. Throws IoError
    // (FileChanged for an archive changed on disk) before ripping anything.
    static QMimeData *entries(const std::shared_ptr<const ArchiveStack> &archives, const std::vector<EntryRef> &entries,
                              QWidget *parent);
    // The directory `node` with everything below it, offered as one folder
    // of its name (the base archive's name for its root); null when the rip
    // wrote nothing, or was cancelled.
    static QMimeData *directory(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                                QWidget *parent);
};

} // namespace quarn
