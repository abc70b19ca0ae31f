#pragma once

#include "archive/entryrecord.h"
#include "archive/openarchive.h"

#include <QString>

namespace quarn {

// The entry an inspector view shows: a copy of its record, the archive it
// was read from (of a stack, the one that holds it) and its path as the
// list shows it. A plain value; it keeps the archive open while it lives,
// and every read of its bytes goes through that archive, so a file changed
// on disk is told, never read at old positions.
struct InspectedEntry {
    ArchivePtr archive;
    EntryRecord entry;
    QString path;        // "textures/sky/dusk.DTX"
    QString archiveName; // the holding archive's file name; empty for an archive alone

    bool isValid() const { return archive != nullptr; }
};

} // namespace quarn
