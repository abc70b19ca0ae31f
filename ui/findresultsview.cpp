/*
 * Sets up the table of results: whole rows, never edited, dragged out as copies, and sorted
 * through the model when a header is clicked. Keys are offered to tellResultKey() first, and those
 * it does not take go on to the table. As columns come and go with the results, fitColumns() keeps
 * the header in step.
 */
#include "ui/findresultsview.h"

#include "ui/findresultkeys.h"
#include "ui/findresultsmodel.h"
#include "ui/plaintextdelegate.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace quarn {

FindResultsView::FindResultsView(FindResultsModel *model, QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("FindResults"));
    setAccessibleName(QStringLiteral("Results"));
    setItemDelegate(new PlainTextDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideMiddle);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // The header has no sections before the model is set, so the widths and modes below must come
    // after this.
    setModel(model);

    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->resizeSection(FindResultsModel::NameColumn, 200);
    header->setSectionResizeMode(FindResultsModel::FolderColumn, QHeaderView::Stretch);
    header->resizeSection(FindResultsModel::SizeColumn, 80);
    header->resizeSection(FindResultsModel::TypeColumn, 60);
    // The archive's order until a header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the indicator, so the indicator has to be cleared before
    // it.
    setSortingEnabled(true);
    connect(header, &QHeaderView::sectionCountChanged, this, &FindResultsView::fitColumns);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { emit menuRequested(viewport()->mapToGlobal(at)); });
    connect(this, &QAbstractItemView::doubleClicked, this, &FindResultsView::showInTreeRequested);
}

// ArchiveColumn is 4, the count of the base columns. Going from 4 columns to 5 sizes the new one;
// going from 5 to 4 clears an indicator on section 4, but leaves one on section 2, which is still
// there.
void FindResultsView::fitColumns(int before, int now)
{
    QHeaderView *header = horizontalHeader();
    if (now > FindResultsModel::ArchiveColumn && before <= FindResultsModel::ArchiveColumn) {
        // An archive's file name; the folder keeps its room.
        header->resizeSection(FindResultsModel::ArchiveColumn, 100);
    } else if (now <= FindResultsModel::ArchiveColumn && header->sortIndicatorSection() >= now) {
        // Sorted by the archives' column, gone with them: the archive's order again.
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
}

void FindResultsView::keyPressEvent(QKeyEvent *event)
{
    if (!tellResultKey(*this, event, m_playsSounds))
        QTableView::keyPressEvent(event);
}

} // namespace quarn
