/*
 * Draws a picture over a background and turns pointer positions back into its pixels. Painting and
 * hit-testing both go through scale() and origin(), so the pixel told is the one drawn at that
 * spot; a change to either must serve both. The setters store state and ask for a repaint, while
 * the geometry is worked out afresh from the widget's size. Pointer and wheel events end in
 * signals: Ctrl and the wheel leave m_zoom alone until setZoom() is called.
 */
#include "ui/pictureview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quarn {

namespace {

// The squares of the checks behind a picture with transparency.
constexpr int CheckSize = 8;

QBrush checks()
{
    // One 16 x 16 tile with two dark squares on its diagonal; the brush repeats it over the area
    // filled.
    QPixmap tile(2 * CheckSize, 2 * CheckSize);
    tile.fill(QColor(0xCC, 0xCC, 0xCC));
    QPainter painter(&tile);
    painter.fillRect(0, 0, CheckSize, CheckSize, QColor(0x99, 0x99, 0x99));
    painter.fillRect(CheckSize, CheckSize, CheckSize, CheckSize, QColor(0x99, 0x99, 0x99));
    return QBrush(tile);
}

} // namespace

PictureView::PictureView(QWidget *parent)
    : QLabel(parent)
{
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Picture"));
}

void PictureView::setPicture(const QImage &image)
{
    m_image = image;
    m_display = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    // Reset without a signal, so the first move onto the new picture is told even at the old
    // coordinates.
    m_hovered = {-1, -1};
    setAccessibleDescription(image.isNull() ? QString()
                                            : QStringLiteral("%1 x %2 pixels").arg(image.width()).arg(image.height()));
    updateGeometry();
    adjustSize();
    update();
}

void PictureView::setZoom(int zoom)
{
    m_zoom = std::clamp(zoom, Fit, MaxZoom);
    updateGeometry();
    update();
}

void PictureView::setTiled(bool tiled)
{
    m_tiled = tiled;
    updateGeometry();
    update();
}

void PictureView::setBackground(Background background)
{
    m_background = background;
    update();
}

double PictureView::scale() const
{
    if (m_zoom != Fit)
        return m_zoom;
    if (m_image.isNull())
        return 1;
    // A 30 x 20 picture in a 100 x 100 widget gives min(3.33, 5), floored to 3; tiled, it is 90 x
    // 60 and gives 1.
    const double fit = std::min(double(width()) / (m_image.width() * tiles()),
                                double(height()) / (m_image.height() * tiles()));
    if (fit >= 1)
        return std::min<double>(std::floor(fit), MaxZoom);
    // The lower bound keeps the scale above zero in a widget without width or height, as pixelAt()
    // and paintEvent() divide by it.
    return std::max(fit, 1.0 / std::max(m_image.width(), m_image.height()));
}

QSize PictureView::sizeHint() const
{
    if (m_image.isNull() || m_zoom == Fit)
        return QLabel::sizeHint();
    // Tiled at zoom 4, 64 x 32 asks for 768 x 384.
    return m_image.size() * (m_zoom * tiles());
}

QPointF PictureView::origin() const
{
    const double s = scale();
    const double w = m_image.width() * tiles() * s;
    const double h = m_image.height() * tiles() * s;
    // Floored to start on a whole widget pixel; a picture larger than the widget starts at 0.
    return {std::max(0.0, std::floor((width() - w) / 2)), std::max(0.0, std::floor((height() - h) / 2))};
}

QPoint PictureView::pixelAt(QPointF point) const
{
    if (m_image.isNull())
        return {-1, -1};
    const double s = scale();
    const QPointF at = (point - origin()) / s;
    // Truncation would turn -0.5 into 0 and count a point just left of the picture as column 0.
    const int x = int(std::floor(at.x()));
    const int y = int(std::floor(at.y()));
    if (x < 0 || y < 0 || x >= m_image.width() * tiles() || y >= m_image.height() * tiles())
        return {-1, -1};
    // The remainder folds the tiles onto one picture: column 45 of a picture 30 wide is its column
    // 15.
    return {x % m_image.width(), y % m_image.height()};
}

void PictureView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    switch (m_background) {
    case Background::Checks: painter.fillRect(exposed, checks()); break;
    case Background::Black: painter.fillRect(exposed, Qt::black); break;
    case Background::White: painter.fillRect(exposed, Qt::white); break;
    }
    if (m_display.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const double s = scale();
    const QPointF start = origin();
    const QSizeF tile = QSizeF(m_image.size()) * s;
    for (int row = 0; row < tiles(); ++row) {
        for (int column = 0; column < tiles(); ++column) {
            const QRectF target(start + QPointF(column * tile.width(), row * tile.height()), tile);
            const QRectF shown = target & QRectF(exposed);
            if (shown.isEmpty())
                continue;
            // Only the picture's pixels that show, whole ones, so that a
            // large picture zoomed far costs what the screen shows.
            const int x0 = int(std::floor((shown.left() - target.left()) / s));
            const int y0 = int(std::floor((shown.top() - target.top()) / s));
            // Rounded outwards: at scale 4, an exposed span from 6 to 13 within the tile takes
            // columns 1 to 3, drawn from 4 to 16.
            const int x1 = std::min(m_image.width(), int(std::ceil((shown.right() - target.left()) / s)));
            const int y1 = std::min(m_image.height(), int(std::ceil((shown.bottom() - target.top()) / s)));
            const QRectF source(x0, y0, x1 - x0, y1 - y0);
            painter.drawImage(QRectF(target.topLeft() + source.topLeft() * s, source.size() * s), m_display, source);
        }
    }
}

void PictureView::tellHovered(QPoint pixel)
{
    if (pixel == m_hovered)
        return;
    m_hovered = pixel;
    emit hovered(pixel);
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    tellHovered(pixelAt(event->position()));
    QLabel::mouseMoveEvent(event);
}

void PictureView::leaveEvent(QEvent *event)
{
    // No move follows once the pointer is outside, so the last pixel is cleared here.
    tellHovered({-1, -1});
    QLabel::leaveEvent(event);
}

void PictureView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // the scroll area's
        return;
    }
    // A step is 120 eighths of a degree; touchpads send less at a time.
    m_wheelAngle += event->angleDelta().y();
    // Division rounds towards zero and the rest keeps its sign: 150 gives one step and leaves 30,
    // -150 gives -1 and leaves -30.
    const int steps = m_wheelAngle / 120;
    m_wheelAngle -= steps * 120;
    if (steps != 0)
        emit zoomWheeled(steps);
    event->accept();
}

} // namespace quarn
