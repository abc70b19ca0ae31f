#include "ui/findthumbnailview.h"

#include "ui/findresultkeys.h"
#include "ui/thumbnaildelegate.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

namespace quarn {

FindThumbnailView::FindThumbnailView(QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("FindThumbnails"));
    setAccessibleName(QStringLiteral("Results"));
    setAccessibleDescription(QStringLiteral("Thumbnails"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    // A million results are laid out a slice at a time, the event loop
    // going on between the slices.
    setLayoutMode(QListView::Batched);
    setBatchSize(4096);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows); // whole rows, as the list shows them
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *delegate = new ThumbnailDelegate(this);
    setItemDelegate(delegate);
    setGridSize(delegate->cellSize(font()));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setModel(nullptr); // an empty one, with a selection of its own, until it shows the results

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { emit menuRequested(viewport()->mapToGlobal(at)); });
    connect(this, &QAbstractItemView::doubleClicked, this, &FindThumbnailView::showInTreeRequested);
}

void FindThumbnailView::showResults(QItemSelectionModel *selection)
{
    if (selection == m_shared)
        return;
    // A view makes a selection model of its own for every model it is
    // given; those are dropped, the shared one is the list's.
    QItemSelectionModel *before = selectionModel();
    const bool ownBefore = before != m_shared;
    m_shared = selection;
    setModel(selection ? selection->model() : nullptr);
    if (selection) {
        QItemSelectionModel *own = selectionModel();
        setSelectionModel(selection);
        delete own;
    }
    if (ownBefore)
        delete before;
}

void FindThumbnailView::keyPressEvent(QKeyEvent *event)
{
    if (!tellResultKey(*this, event, m_playsSounds))
        QListView::keyPressEvent(event);
}

} // namespace quarn
