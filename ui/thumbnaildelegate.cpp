/*
 * Draws a grid cell in layers: highlight, focus frame, thumbnail or icon, then the caption.
 * paint() places them with the same margin and thumbnail size that cellSize() adds up, so a change
 * to one must be matched in the other. Sizes depend on the font alone, never on the row.
 */
#include "ui/thumbnaildelegate.h"

#include "ui/findresultsmodel.h"
#include "ui/thumbnailcache.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace quarn {

namespace {

constexpr int Margin = 6;
constexpr int IconSize = 32; // a type's icon where no thumbnail is

} // namespace

ThumbnailDelegate::ThumbnailDelegate(QObject *parent)
    : PlainTextDelegate(parent)
{
}

// With a font 16 pixels high, side is 96 + 12 = 108, so a cell is 120 wide and 108 + 16 + 6 = 130
// high.
QSize ThumbnailDelegate::cellSize(const QFont &font) const
{
    const int side = ThumbnailCache::Size + 2 * Margin;
    return {side + 2 * Margin, side + QFontMetrics(font).height() + Margin};
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return cellSize(option.font);
}

void ThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = option.rect.adjusted(1, 1, -1, -1);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    if (selected)
        painter->fillRect(cell, option.palette.brush(group, QPalette::Highlight));
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the part all style options share, rect included, so the inset rect must be set
        // after it.
        focus.QStyleOption::operator=(option);
        focus.rect = cell;
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }

    // For a 120 x 130 cell at 0, 0 the box starts at 1 + (118 - 96) / 2 = 12 across and 1 + 6 - 1
    // = 6 down; the - 1 makes up for the inset of `cell`.
    const QRect box(cell.left() + (cell.width() - ThumbnailCache::Size) / 2, cell.top() + Margin - 1,
                    ThumbnailCache::Size, ThumbnailCache::Size);
    const QImage thumbnail = index.data(FindResultsModel::ThumbnailRole).value<QImage>();
    if (!thumbnail.isNull()) {
        const QRect place(box.left() + (box.width() - thumbnail.width()) / 2,
                          box.top() + (box.height() - thumbnail.height()) / 2, thumbnail.width(), thumbnail.height());
        painter->drawImage(place, thumbnail);
    } else {
        // The type's icon, its pixels doubled: it is drawn for 16 x 16.
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const QPixmap small = icon.pixmap(QSize(16, 16), option.state & QStyle::State_Enabled ? QIcon::Normal : QIcon::Disabled);
        // The centre of an even-sided box rounds down, hence the + 1: a box from 12 to 107 has its
        // centre at 59, and the icon starts at 44, 32 pixels from either side.
        const QRect place(box.center().x() - IconSize / 2 + 1, box.center().y() - IconSize / 2 + 1, IconSize, IconSize);
        painter->drawPixmap(place, small);
    }

    // The name, plain and elided in the middle below the picture.
    const QRect caption(cell.left() + 2, box.bottom() + Margin / 2, cell.width() - 4, cell.bottom() - box.bottom());
    const QString name = index.data(Qt::DisplayRole).toString();
    // The view goes on to paint other cells with this painter, so the pen is put back.
    painter->save();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                      option.fontMetrics.elidedText(name, Qt::ElideMiddle, caption.width()));
    painter->restore();
}

} // namespace quarn
