#pragma once

#include "ui/plaintextdelegate.h"

namespace quarn {

// Paints a result in the thumbnail grid: its thumbnail (or, until that is
// made and for what is no texture, its type's icon) above its name. Every
// cell has the same size, so the grid lays out a million rows without
// asking for them.
class ThumbnailDelegate : public PlainTextDelegate {
    Q_OBJECT

public:
    explicit ThumbnailDelegate(QObject *parent = nullptr);

    // The size of every cell.
    QSize cellSize(const QFont &font) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace quarn
