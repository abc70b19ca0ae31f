#pragma once

#include <QStyledItemDelegate>

namespace quarn {

// An item delegate whose tooltips are always plain text. Qt takes a tooltip
// that looks like markup for rich text; texts from an archive (and file
// names) must never be.
class PlainTextDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

} // namespace quarn
