#pragma once

#include "ui/archiveview.h"

namespace quarn {

class FileListModel;

// The files of the selected directory: object name ListView. Ctrl+R rips
// the selected file (on the key's release, so that holding it rips once);
// Space, Enter or Return plays it, or stops it when it plays; Escape stops
// what plays.
class FileListView : public ArchiveView {
    Q_OBJECT

public:
    FileListView(FileListModel *model, QWidget *parent);

signals:
    void ripRequested();
    // From the start (a double-click), or as a toggle.
    void playRequested(bool fromStart);
    void stopRequested();
    // The focus went to another control of the window.
    void focusLeft();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace quarn
