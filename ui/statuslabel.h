#pragma once

#include <QLabel>

namespace quarn {

// One line of plain text that never asks for more room than it is given: a
// text too long for its width is shown elided in the middle, and the whole
// text is the tooltip and the name assistive technology reads. A long path
// in the status line thus never widens the window, and archive bytes are
// never taken for markup.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(const QString &text, QWidget *parent = nullptr);

    // What the label shows at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quarn
