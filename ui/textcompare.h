#pragma once

#include "compare/linediff.h"
#include "inspect/textdecode.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPlainTextEdit;

namespace quarn {

// Two versions' texts side by side, line against line: a removed line
// marked on the old side across from a gap, an added one on the new side,
// the two scrolling together. Next Difference goes to the next run of
// changed lines in both.
class TextCompare : public QWidget {
    Q_OBJECT

public:
    explicit TextCompare(QWidget *parent = nullptr);

    void show(const ShownText &before, const ShownText &after, const std::vector<LineEdit> &edits);
    void clear();
    bool nextDifference();

    QPlainTextEdit *before() const { return m_before; }
    QPlainTextEdit *after() const { return m_after; }
    // "2 lines removed, 3 added".
    QString summary() const;
    // The row both sides show where the run of changes shown last begins, or -1.
    int currentDifferenceRow() const { return m_current; }

private:
    void goToRow(int row);

    QPlainTextEdit *m_before;
    QPlainTextEdit *m_after;
    QLabel *m_summary;
    std::vector<int> m_runs; // the rows where each run of changes begins
    int m_current = -1;
};

} // namespace quarn
