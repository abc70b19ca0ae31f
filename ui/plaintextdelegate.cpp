/*
 * Shows the item's tooltip itself, with the text passed through plainToolTip() first, and leaves
 * other help events to the base class.
 */
#include "ui/plaintextdelegate.h"

#include "ui/uitext.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace quarn {

bool PlainTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::ToolTipRole).toString();
    // A tooltip still up from a neighbouring item would otherwise stay over this one.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(text), view);
    return true;
}

} // namespace quarn
