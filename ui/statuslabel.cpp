#include "ui/statuslabel.h"

#include <QPainter>
#include <QStyle>

namespace quarn {

StatusLabel::StatusLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(text);
}

void StatusLabel::setText(const QString &text)
{
    m_text = text;
    setToolTip(text);
    update();
}

QString StatusLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, contentsRect().width());
}

QSize StatusLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize StatusLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void StatusLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace quarn
