#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QKeyEvent;

namespace quarn {
struct EntryRecord;
}

namespace quarn {

// "NAME.TAG" (the dot only with a tag): an entry as the file list and the
// status line name it.
QString entryCaption(const EntryRecord &entry);

// A path of this system (bytes in the locale's encoding) for showing.
QString fromLocalPath(const std::string &path);

// "12.3 MB": a byte count as the status lines and the rip's dialog tell it.
QString megabytes(std::int64_t bytes);

// Whether a key opens a view's context menu: the menu key, or Shift+F10.
bool opensContextMenu(const QKeyEvent *key);

} // namespace quarn
