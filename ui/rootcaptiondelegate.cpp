/*
 * Shortens the caption of a top-level row before it is painted, so that a long path gives up its
 * folders before its file name. initStyleOption() works out the width the style leaves for text,
 * and fitted() cuts the caption to it.
 */
#include "ui/rootcaptiondelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

namespace quarn {

QString RootCaptionDelegate::fitted(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    // The name keeps its slash: "/a/b/c.x" parts into "/a/b" and "/c.x", which join again without
    // a separator.
    const QString name = text.mid(slash);
    const int room = width - metrics.horizontalAdvance(name);
    const QString ellipsis(QChar(0x2026));
    // With no room for even an ellipsis before the name, the folders go altogether, and the slash
    // with them.
    if (room < metrics.horizontalAdvance(ellipsis))
        return metrics.elidedText(name.mid(1), Qt::ElideMiddle, width);
    QString folders = metrics.elidedText(text.left(slash), Qt::ElideMiddle, room);
    // Qt elides to nothing at all where only the ellipsis would fit.
    if (folders.isEmpty())
        folders = ellipsis;
    return folders + name;
}

void RootCaptionDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    PlainTextDelegate::initStyleOption(option, index);
    if (index.parent().isValid() || option->text.isEmpty())
        return;
    const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, option, option->widget);
    // The style's own margins inside the text's rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    // The margin comes off both sides: 200 pixels with a margin of 3 leave 194.
    option->text = fitted(option->text, option->fontMetrics, textRect.width() - 2 * margin);
}

} // namespace quarn
