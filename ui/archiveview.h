#pragma once

#include <QTreeView>

namespace quarn {

// What the main window's two views share: the first arrow key selects the
// first row, the selection hides while the view lacks the focus, and a
// context menu asked for (by the mouse on what lies under the pointer, by
// the keyboard on the selected item) is told as menuRequested().
class ArchiveView : public QTreeView {
    Q_OBJECT

public:
    explicit ArchiveView(QWidget *parent = nullptr);

signals:
    void menuRequested(const QPoint &globalPos, const QModelIndex &under);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool selectFirstOnArrow(const QKeyEvent *key);
    void requestMenuOnSelection();
};

} // namespace quarn
