#pragma once

#include <QLineEdit>

namespace quarn {

// The Find window's query: object name FindQuery, a name or a shell
// pattern. Down (or Page Down) asks to go into the results, Esc to close
// the window.
class FindQueryEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit FindQueryEdit(QWidget *parent = nullptr);

    // Takes the focus with the whole text selected, so that typing
    // replaces it.
    void takeFocus(Qt::FocusReason reason);

signals:
    void resultsRequested();
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quarn
