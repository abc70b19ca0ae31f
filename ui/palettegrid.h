#pragma once

#include <QTableWidget>

namespace quarn {

// A picture's palette as 16 x 16 swatches, index 0 top left, each showing
// its index; its tooltip and accessible text name the index and the
// colour ("7: #C86432, red 200, green 100, blue 50"). Indices past the
// palette's colours stay empty.
class PaletteGrid : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int Side = 16;

    explicit PaletteGrid(QWidget *parent = nullptr);

    void setColours(const QList<QRgb> &colours);
    // "7: #C86432, red 200, green 100, blue 50"
    static QString swatchText(int index, QRgb colour);

    QSize sizeHint() const override;
};

} // namespace quarn
