#pragma once

#include <QTableView>

namespace quarn {

class FindResultsModel;

// The Find window's results as rows: object name FindResults, sorted by a
// click on a header, many picked with Shift and Ctrl and dragged out as
// files. Its keys and its menu are told as what the user asked for: Esc
// back to the query, Enter (or a double-click) Show in Tree, Space (where
// sounds play) Play, the menu key or a right-click the results' menu.
class FindResultsView : public QTableView {
    Q_OBJECT

public:
    FindResultsView(FindResultsModel *model, QWidget *parent);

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
    void fitColumns(int before, int now);

    bool m_playsSounds = false;
};

} // namespace quarn
