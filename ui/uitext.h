#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QKeyEvent;

namespace quarn {

// A path of this system (bytes in the locale's encoding) for showing.
QString fromLocalPath(const std::string &path);

// "12.3 MB": a byte count as the status lines and the rip's dialog tell it.
QString megabytes(std::int64_t bytes);

// Whether a key opens a view's context menu: the menu key, or Shift+F10.
bool opensContextMenu(const QKeyEvent *key);

} // namespace quarn
