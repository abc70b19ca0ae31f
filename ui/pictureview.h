#pragma once

#include <QImage>
#include <QLabel>

namespace quarn {

// A picture drawn with nearest-neighbour pixels at a whole zoom factor, or
// fitted into the widget; once or tiled three by three, on checks, black
// or white. It tells which pixel of the picture is under the pointer. A
// label, as it shows a picture to a reader of the screen.
class PictureView : public QLabel {
    Q_OBJECT

public:
    enum class Background { Checks, Black, White };
    static constexpr int MaxZoom = 16;
    static constexpr int Fit = 0;

    explicit PictureView(QWidget *parent = nullptr);

    void setPicture(const QImage &image);
    const QImage &picture() const { return m_image; }
    // 1 to MaxZoom, or Fit: the largest whole factor at which the picture
    // (or its tiles) fits the widget, less than 1 where even 1 does not.
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    // What a picture's pixel is drawn as, in the widget's pixels.
    double scale() const;
    void setTiled(bool tiled);
    bool isTiled() const { return m_tiled; }
    void setBackground(Background background);
    Background background() const { return m_background; }

    // The picture's pixel at `point` of the widget (of any tile), or none
    // (-1, -1) off the picture.
    QPoint pixelAt(QPointF point) const;
    // The widget's size the picture wants at its zoom (at Fit, none).
    QSize sizeHint() const override;

signals:
    // The pointer rests on another pixel, or (-1, -1) off the picture.
    void hovered(QPoint pixel);
    // Ctrl and the wheel: steps to zoom in (> 0) or out.
    void zoomWheeled(int steps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int tiles() const { return m_tiled ? 3 : 1; }
    // The top-left of the first tile: centred where the picture is smaller.
    QPointF origin() const;
    void tellHovered(QPoint pixel);

    QImage m_image;   // as read, indices kept
    QImage m_display; // its colours, 32-bit, as painting wants them
    int m_zoom = Fit;
    bool m_tiled = false;
    Background m_background = Background::Checks;
    QPoint m_hovered{-1, -1};
    int m_wheelAngle = 0; // of a wheel that turns less than a step at a time
};

} // namespace quarn
