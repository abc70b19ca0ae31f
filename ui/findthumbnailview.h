#pragma once

#include <QListView>

class QItemSelectionModel;

namespace quarn {

// The Find window's results as a grid of thumbnails: object name
// FindThumbnails. It holds the rows only while it shows them, for a grid
// lays out every row it has, a million in a large archive, even where
// nobody sees it; and then it shares the list's selection, so that both
// show one. Its keys and menu are the list's (FindResultsView).
class FindThumbnailView : public QListView {
    Q_OBJECT

public:
    explicit FindThumbnailView(QWidget *parent = nullptr);

    // Shows the rows of the model `selection` selects in, with that
    // selection and its current row; null: no rows.
    void showResults(QItemSelectionModel *selection);
    // Whether Space plays the current result; otherwise it selects it.
    void setPlaysSounds(bool on) { m_playsSounds = on; }

signals:
    void queryRequested();
    void showInTreeRequested();
    void playRequested();
    void menuRequested(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QItemSelectionModel *m_shared = nullptr;
    bool m_playsSounds = false;
};

} // namespace quarn
