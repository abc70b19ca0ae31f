#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <string>

class QKeyEvent;

namespace quarn {
struct EntryRecord;
}

namespace quarn {

// "NAME.TAG" (the dot only with a tag): an entry as the file list and the
// status line name it.
QString entryCaption(const EntryRecord &entry);

// What a failure says in the system's own words ("Not a directory"), as
// rez tells it, where the system refused; otherwise its message.
QString failureText(const std::exception_ptr &failure);

// "TOP (+2 below)": archives in load order, named by the one on top.
QString stackCaption(const QStringList &paths);

// A path of this system (bytes in the locale's encoding) for showing.
QString fromLocalPath(const std::string &path);

// "21,677": a count as the locale groups it.
QString groupedNumber(std::int64_t number);

// "1 file", "21,677 files": a count and its noun, one and many told apart.
QString counted(std::int64_t number, const char *one, const char *many);

// "512 bytes", "9.0 KB", "1.2 MB": a size in the unit that fits, as the
// locale writes it.
QString sizeText(std::int64_t bytes);

// `text` as a tooltip shows it: plain, its spaces and lines kept, never
// taken for markup.
QString plainToolTip(const QString &text);

// Whether a key opens a view's context menu: the menu key, or Shift+F10.
bool opensContextMenu(const QKeyEvent *key);

} // namespace quarn
