#pragma once

#include "preview/dtxdecoder.h"

#include <QWidget>

#include <memory>

class QMenu;
class QModelIndex;
class QTreeView;

namespace quarn {

class OpenArchive;
struct EntryRecord;

// The texture preview: a small tool window that stays above the main window
// and shows the picture last decoded, on black. Its close button only hides
// it; the next preview shows it again.
class PreviewWindow : public QWidget {
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget *owner);
    ~PreviewWindow() override;

    const Picture &picture() const { return *m_picture; }

    // Whether the entry is previewed at all: a file entry whose tag is an
    // unbroken run of "DTX " ("D", "TX", "DTX ", ...), case-sensitive. Only
    // "DTX" itself is decoded; the others show the picture before.
    static bool qualifies(const EntryRecord &entry);

    // Hides the window; for a qualifying entry reads the archive at its
    // data (decoding only a "DTX" tag), names the window after it and shows
    // it with its right edge at `rightTop.x()` and its top at
    // `rightTop.y()`, fitted to the screen. Returns whether it was shown.
    // Read failures throw IoError with the window left hidden (FileChanged
    // when the archive is no longer the one read).
    bool preview(const EntryRecord &entry, QPoint rightTop, const OpenArchive &archive);
    // The same, beside the row `index` of `view`: the window's right edge
    // at the row's left, its top at the row's top.
    bool showFor(const QTreeView *view, const QModelIndex &index, const EntryRecord &entry,
                 const OpenArchive &archive);

    // Sets the client area's size; the user cannot change it.
    void setClientSize(int width, int height);

    // The window's context menu, made once and empty until its owner gives
    // it actions.
    QMenu *contextMenu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void decode(const OpenArchive &archive, std::int64_t position);
    void placeAndShow(QPoint rightTop);

    std::unique_ptr<Picture> m_picture;
    QMenu *m_menu;
};

// A window caption that shows `text` exactly: Qt would take "[*]" for its
// marker of unsaved changes.
QString literalWindowTitle(const QString &text);

} // namespace quarn
