/*
 * Keeps the list and the grid in one stack and passes on what either asks for, so that the window
 * need not know which one shows. The selection model belongs to the list; the grid borrows it
 * while it is on show and gives it back when the list takes over or the pane is hidden.
 * showThumbnails() chooses the view, and the show and hide events attach and detach the grid by
 * that choice.
 */
#include "ui/findresultspane.h"

#include "ui/findresultsmodel.h"
#include "ui/findresultsview.h"
#include "ui/findthumbnailview.h"

namespace quarn {

FindResultsPane::FindResultsPane(FindResultsModel *model, QWidget *parent)
    : QStackedWidget(parent)
    , m_model(model)
    , m_list(new FindResultsView(model, this))
    , m_grid(new FindThumbnailView(this))
{
    addWidget(m_list);
    addWidget(m_grid);
    connect(m_list, &FindResultsView::queryRequested, this, &FindResultsPane::queryRequested);
    connect(m_list, &FindResultsView::showInTreeRequested, this, &FindResultsPane::showInTreeRequested);
    connect(m_list, &FindResultsView::playRequested, this, &FindResultsPane::playRequested);
    connect(m_list, &FindResultsView::menuRequested, this, &FindResultsPane::menuRequested);
    connect(m_grid, &FindThumbnailView::queryRequested, this, &FindResultsPane::queryRequested);
    connect(m_grid, &FindThumbnailView::showInTreeRequested, this, &FindResultsPane::showInTreeRequested);
    connect(m_grid, &FindThumbnailView::playRequested, this, &FindResultsPane::playRequested);
    connect(m_grid, &FindThumbnailView::menuRequested, this, &FindResultsPane::menuRequested);
}

FindResultsPane::~FindResultsPane()
{
    // The selection the grid shares is the list's, which goes first.
    m_grid->showResults(nullptr);
}

QItemSelectionModel *FindResultsPane::selection() const
{
    return m_list->selectionModel();
}

QAbstractItemView *FindResultsPane::shown() const
{
    return m_thumbnails ? static_cast<QAbstractItemView *>(m_grid) : m_list;
}

void FindResultsPane::showThumbnails(bool on)
{
    m_thumbnails = on;
    // A hidden pane leaves this to showEvent(), so a setting restored before the window opens lays
    // out nothing.
    if (on && isVisible())
        m_grid->showResults(selection());
    QAbstractItemView *from = on ? static_cast<QAbstractItemView *>(m_list) : m_grid;
    QAbstractItemView *to = shown();
    // Read before the switch, as hiding the view that has the focus takes it away.
    const bool focused = from->hasFocus();
    setCurrentWidget(to);
    if (focused)
        to->setFocus(Qt::OtherFocusReason);
    if (to->currentIndex().isValid())
        to->scrollTo(to->currentIndex());
    // Let go only once the list is current, so the grid is not emptied while it still shows.
    if (!on)
        m_grid->showResults(nullptr);
}

void FindResultsPane::enter()
{
    QAbstractItemView *view = shown();
    // An empty result makes no row current, yet the view still takes the focus.
    if (!view->currentIndex().isValid() && m_model->rowCount() > 0)
        selection()->setCurrentIndex(m_model->index(0, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->setFocus(Qt::TabFocusReason);
}

void FindResultsPane::setPlaysSounds(bool on)
{
    m_list->setPlaysSounds(on);
    m_grid->setPlaysSounds(on);
}

void FindResultsPane::showEvent(QShowEvent *event)
{
    QStackedWidget::showEvent(event);
    if (m_thumbnails)
        m_grid->showResults(selection());
}

void FindResultsPane::hideEvent(QHideEvent *event)
{
    QStackedWidget::hideEvent(event);
    // A grid given the rows lays out every one of them even where nobody
    // sees it: when the results change behind a closed window.
    m_grid->showResults(nullptr);
}

} // namespace quarn
