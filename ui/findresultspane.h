#pragma once

#include <QStackedWidget>

class QAbstractItemView;
class QItemSelectionModel;

namespace quarn {

class FindResultsModel;
class FindResultsView;
class FindThumbnailView;

// The Find window's results, as rows or as a grid of thumbnails: two views
// of one model with one selection and one current row, whichever shows.
// The grid holds the rows only while it is on show. What either view asks
// for is told as the pane's.
class FindResultsPane : public QStackedWidget {
    Q_OBJECT

public:
    FindResultsPane(FindResultsModel *model, QWidget *parent);
    ~FindResultsPane() override;

    FindResultsView *list() const { return m_list; }
    FindThumbnailView *grid() const { return m_grid; }
    // The one selection of both views.
    QItemSelectionModel *selection() const;

    // Shows the grid (or the rows); the focus and the current row go along.
    void showThumbnails(bool on);
    // The view on show takes the focus, from the query: on its first row,
    // selected, when no row is current.
    void enter();
    // Whether Space plays the current result; otherwise it selects it.
    void setPlaysSounds(bool on);

signals:
    // Esc: back to the query.
    void queryRequested();
    // Enter or a double-click.
    void showInTreeRequested();
    // Space, where sounds play.
    void playRequested();
    void menuRequested(const QPoint &globalPos);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QAbstractItemView *shown() const;

    FindResultsModel *m_model;
    FindResultsView *m_list;
    FindThumbnailView *m_grid;
    bool m_thumbnails = false;
};

} // namespace quarn
