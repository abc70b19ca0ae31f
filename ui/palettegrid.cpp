/*
 * Lays out a table of fixed square cells that neither scrolls nor stretches, and paints one colour
 * of a palette into each. The constructor sets the cell size, and sizeHint() asks for just the
 * room those cells take. setColours() may be called again for each new palette.
 */
#include "ui/palettegrid.h"

#include <QHeaderView>

namespace quarn {

namespace {

constexpr int SwatchSize = 24;

} // namespace

PaletteGrid::PaletteGrid(QWidget *parent)
    : QTableWidget(Side, Side, parent)
{
    setObjectName(QStringLiteral("PaletteGrid"));
    setAccessibleName(QStringLiteral("Palette"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(SwatchSize);
    horizontalHeader()->setDefaultSectionSize(SwatchSize);
    verticalHeader()->setMinimumSectionSize(SwatchSize);
    verticalHeader()->setDefaultSectionSize(SwatchSize);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // At 10 points this gives 7, to make room for three digits, as in 255, in a 24 pixel cell.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.7);
    setFont(small);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// 16 cells of 24 pixels are 384; a frame 1 pixel wide adds 2, which makes 386 each way. With the
// scroll bars off, a smaller size would cut cells off.
QSize PaletteGrid::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return {Side * SwatchSize + frame, Side * SwatchSize + frame};
}

QString PaletteGrid::swatchText(int index, QRgb colour)
{
    return QStringLiteral("%1: %2, red %3, green %4, blue %5")
        .arg(index)
        .arg(QColor(colour).name(QColor::HexRgb).toUpper())
        .arg(qRed(colour))
        .arg(qGreen(colour))
        .arg(qBlue(colour));
}

void PaletteGrid::setColours(const QList<QRgb> &colours)
{
    // Deletes the items of the palette before, so a shorter one leaves no old swatches behind.
    // Colours past the 256th are ignored.
    clearContents();
    for (int i = 0; i < std::min<int>(colours.size(), Side * Side); ++i) {
        const QColor colour(colours[i]);
        auto *swatch = new QTableWidgetItem(QString::number(i));
        swatch->setTextAlignment(Qt::AlignCenter);
        swatch->setBackground(colour);
        // The index in black or white, whichever the swatch is farther from.
        swatch->setForeground(qGray(colours[i]) > 127 ? Qt::black : Qt::white);
        const QString text = swatchText(i, colours[i]);
        swatch->setToolTip(text);
        swatch->setData(Qt::AccessibleTextRole, text);
        swatch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Fills row by row: index 37 lands in row 2, column 5. The table takes ownership of the
        // item.
        setItem(i / Side, i % Side, swatch);
    }
}

} // namespace quarn
