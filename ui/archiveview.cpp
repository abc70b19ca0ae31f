#include "ui/archiveview.h"

#include "ui/plaintextdelegate.h"
#include "ui/uitext.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace quarn {

namespace {

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

ArchiveView::ArchiveView(QWidget *parent)
    : QTreeView(parent)
{
    // Report-style controls on the desktop this program comes from hide
    // their selection while they lack the focus; Qt would only grey it.
    QPalette shown = palette();
    shown.setColor(QPalette::Inactive, QPalette::Highlight, shown.color(QPalette::Inactive, QPalette::Base));
    shown.setColor(QPalette::Inactive, QPalette::HighlightedText, shown.color(QPalette::Inactive, QPalette::Text));
    setPalette(shown);
    setItemDelegate(new PlainTextDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void ArchiveView::keyPressEvent(QKeyEvent *event)
{
    if (selectFirstOnArrow(event))
        return;
    if (opensContextMenu(event)) {
        requestMenuOnSelection();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool ArchiveView::selectFirstOnArrow(const QKeyEvent *key)
{
    // A view that gets the focus with nothing selected makes its first row
    // current without selecting it, so the first arrow key would move past
    // it (or, on a lone root, select nothing). Select the first row instead.
    if (!isEnabled() || !isNavigationKey(key->key()) || key->modifiers() != Qt::NoModifier
        || selectionModel()->hasSelection() || model()->rowCount() == 0)
        return false;
    selectionModel()->setCurrentIndex(model()->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void ArchiveView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        requestMenuOnSelection();
        return;
    }
    emit menuRequested(event->globalPos(), indexAt(viewport()->mapFromGlobal(event->globalPos())));
}

void ArchiveView::requestMenuOnSelection()
{
    // Below the selected item.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const QModelIndex current = selected.isEmpty() ? QModelIndex() : selected.first();
    const QRect place = current.isValid() ? visualRect(current) : QRect(QPoint(0, 0), QSize(0, 0));
    emit menuRequested(viewport()->mapToGlobal(place.bottomLeft()), current);
}

} // namespace quarn
