/*
 * Hands out an image row by row from the top, as colours or as palette indices. Both readers
 * advance the same m_next, so a row is read by one or the other, and height() calls use up the
 * image.
 */
#include "ui/qimagerows.h"

#include <algorithm>
#include <cstring>

namespace quarn {

QImageRows::QImageRows(QImage image)
    : m_image(std::move(image))
    , m_indexed(m_image.format() == QImage::Format_Indexed8)
{
    // Other formats become 32-bit here, which lets readRow() take one QRgb per pixel.
    if (m_indexed)
        m_palette = paletteOf(m_image.colorTable());
    else
        m_image.convertTo(QImage::Format_RGB32);
}

QImageRows::Palette QImageRows::paletteOf(const QList<QRgb> &table)
{
    Palette palette;
    // Entries past 256 are dropped, as an 8-bit index cannot reach them.
    for (int i = 0; i < std::min<int>(table.size(), 256); ++i) {
        palette.rgb[i][0] = static_cast<std::uint8_t>(qRed(table[i]));
        palette.rgb[i][1] = static_cast<std::uint8_t>(qGreen(table[i]));
        palette.rgb[i][2] = static_cast<std::uint8_t>(qBlue(table[i]));
    }
    return palette;
}

void QImageRows::readRow(std::uint8_t *rgb)
{
    const int y = m_next++;
    for (int x = 0; x < m_image.width(); ++x) {
        const std::uint8_t *colour = nullptr;
        std::uint8_t own[3];
        if (m_indexed) {
            colour = m_palette.rgb[m_image.scanLine(y)[x]];
        } else {
            const QRgb pixel = reinterpret_cast<const QRgb *>(m_image.constScanLine(y))[x];
            own[0] = static_cast<std::uint8_t>(qRed(pixel));
            own[1] = static_cast<std::uint8_t>(qGreen(pixel));
            own[2] = static_cast<std::uint8_t>(qBlue(pixel));
            colour = own;
        }
        std::memcpy(rgb + 3 * x, colour, 3);
    }
}

void QImageRows::readIndexRow(std::uint8_t *indices)
{
    // Copies width() bytes, leaving out the padding that Qt adds to align scan lines to 4 bytes.
    std::memcpy(indices, m_image.constScanLine(m_next++), static_cast<std::size_t>(m_image.width()));
}

} // namespace quarn
