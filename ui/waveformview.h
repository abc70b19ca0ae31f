#pragma once

#include "sound/waveform.h"

#include <QSlider>

#include <memory>
#include <vector>

namespace quarn {

// A sound's waveform across the widget, the part played in another colour
// and the position as a line; a click (or a drag) seeks, and so do the
// slider's keys: Left and Right a second, Page Up and Page Down ten, Home
// and End. A slider, as it is one for a reader of the screen; its value
// is the position in milliseconds.
class WaveformView : public QSlider {
    Q_OBJECT

public:
    explicit WaveformView(QWidget *parent = nullptr);

    // The waveform of a sound of `durationMs`; null for none.
    void setWaveform(std::shared_ptr<const Waveform> waveform, qint64 durationMs);
    const Waveform *waveform() const { return m_waveform.get(); }
    // The position, as playing moves it: no seek.
    void setPosition(qint64 ms);
    // The position at `x` of the widget.
    qint64 positionAt(int x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user asks to go on from `ms`.
    void seekRequested(qint64 ms);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<const Waveform> m_waveform;
    std::vector<Waveform::Peak> m_columns; // for the widget's width, as drawn
};

} // namespace quarn
