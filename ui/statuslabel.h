#pragma once

#include <QWidget>

namespace quarn {

// One line of plain text that never asks for more room than it is given: a
// text too long for its width is elided in the middle, and the whole text
// is the tooltip. A long path in the status line thus never widens the
// window, and archive bytes are never taken for markup.
class StatusLabel : public QWidget {
    Q_OBJECT

public:
    explicit StatusLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // What the label shows at its present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace quarn
