#pragma once

#include "preview/texturereader.h"

#include <QImage>

namespace quarn {

// The rows of a picture in memory as Qt holds it, for writing it out: an
// indexed image (Format_Indexed8) with its colour table as the palette and
// its indices as they are, any other as its colours (alpha dropped).
class QImageRows : public PictureRows {
public:
    explicit QImageRows(QImage image);

    int width() const override { return m_image.width(); }
    int height() const override { return m_image.height(); }
    void readRow(std::uint8_t *rgb) override;
    const Palette *palette() const override { return m_indexed ? &m_palette : nullptr; }
    void readIndexRow(std::uint8_t *indices) override;

    // A colour table as a palette; colours past the table's end are black.
    static Palette paletteOf(const QList<QRgb> &table);

private:
    QImage m_image;
    bool m_indexed;
    Palette m_palette;
    int m_next = 0;
};

} // namespace quarn
