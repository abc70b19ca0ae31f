#pragma once

#include "archive/entryrecord.h"

#include <QObject>

#include <string>

namespace quarn {

class ArchiveBrowser;
class PreviewWindow;

// The preview of the list's selected texture, beside its row, once the
// selection has rested; the list keeps the keyboard. It remembers what it
// shows, and where a rip of it would go, for Save Picture as PNG.
class ListPreview : public QObject {
    Q_OBJECT

public:
    ListPreview(ArchiveBrowser *browser, PreviewWindow *preview, QObject *parent);

    // Shows the selected row's texture, or hides the window. An archive
    // changed on disk is told by changedArchive(); other read failures throw.
    void showSelected();

    // What the window shows (or showed last), and where its rip would go.
    const EntryRecord &shownEntry() const { return m_entry; }
    const std::string &shownFolder() const { return m_folder; }

signals:
    // The window shows another texture (or another picture of its kind).
    void shown(bool texture);
    void changedArchive(const QString &text);

private:
    ArchiveBrowser *m_browser;
    PreviewWindow *m_preview;
    EntryRecord m_entry;
    std::string m_folder;
};

} // namespace quarn
