/*
 * Draws a sound's peaks, one column for each pixel of width, and lets the user seek in it. The
 * slider's value holds the position in milliseconds; positionAt() turns a pixel into such a
 * position, and paintEvent() does the reverse. Moves made by the program go through setPosition()
 * with signals blocked, while keys and clicks emit seekRequested(). Call setWaveform() before
 * setPosition(), as it sets the range that positions are clamped to and goes back to 0.
 */
#include "ui/waveformview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace quarn {

WaveformView::WaveformView(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("Waveform"));
    setAccessibleName(QStringLiteral("Waveform"));
    setFocusPolicy(Qt::StrongFocus);
    setSingleStep(1000);
    setPageStep(10000);
    setRange(0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The keys move the slider; where it then stands is the seek.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // The action is signalled before value() changes, so the new place is read from
        // sliderPosition().
        if (action != SliderMove && action != SliderNoAction)
            emit seekRequested(sliderPosition());
    });
}

QSize WaveformView::sizeHint() const
{
    return {600, 120};
}

QSize WaveformView::minimumSizeHint() const
{
    return {100, 40};
}

void WaveformView::setWaveform(std::shared_ptr<const Waveform> waveform, qint64 durationMs)
{
    m_waveform = std::move(waveform);
    m_columns = m_waveform ? m_waveform->columns(width()) : std::vector<Waveform::Peak>();
    const QSignalBlocker quiet(this);
    // The slider counts in int, so a longer duration is cut to INT_MAX milliseconds, nearly 25
    // days.
    setRange(0, int(std::clamp<qint64>(durationMs, 0, INT_MAX)));
    setValue(0);
    update();
}

void WaveformView::setPosition(qint64 ms)
{
    const QSignalBlocker quiet(this);
    setValue(int(std::clamp<qint64>(ms, 0, maximum())));
    update();
}

qint64 WaveformView::positionAt(int x) const
{
    // Guards the division by width() - 1 below.
    if (width() <= 1)
        return 0;
    // The last pixel, not the width, stands for the end: 601 wide with a maximum of 60000, x = 300
    // gives 30000 and x = 600 gives 60000. The product is 64-bit as it can outgrow an int, and an
    // x outside the widget is clamped to an end.
    return std::clamp<qint64>(qint64(x) * maximum() / (width() - 1), 0, maximum());
}

void WaveformView::resizeEvent(QResizeEvent *event)
{
    // Combining the fixed stretches costs their number, whatever the sound.
    m_columns = m_waveform ? m_waveform->columns(width()) : std::vector<Waveform::Peak>();
    QSlider::resizeEvent(event);
}

void WaveformView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().base());
    const int middle = height() / 2;
    const double half = (height() - 2) / 2.0;
    // With no duration the maximum is 0, so the line stays at the left edge and nothing is divided
    // by zero.
    const int playedX = maximum() > 0 ? int(qint64(value()) * (width() - 1) / maximum()) : 0;
    const QColor played = palette().highlight().color();
    const QColor ahead = palette().text().color();
    // Only the exposed columns are drawn. With no waveform the upper bound is -1 and the loop
    // doesn't run.
    for (int x = std::max(exposed.left(), 0); x <= std::min<int>(exposed.right(), int(m_columns.size()) - 1); ++x) {
        const Waveform::Peak &peak = m_columns[std::size_t(x)];
        painter.setPen(x <= playedX ? played : ahead);
        // Peaks scale from 32768 to half the height: at a height of 120, half is 59 and middle 60,
        // so a high of 16384 is drawn up to y = 31.
        painter.drawLine(x, middle - int(peak.high * half / 32768), x, middle - int(peak.low * half / 32768));
    }
    painter.setPen(palette().mid().color());
    painter.drawLine(exposed.left(), middle, exposed.right(), middle);
    painter.setPen(QPen(played, 2));
    painter.drawLine(playedX, 0, playedX, height());
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void WaveformView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const qint64 ms = positionAt(int(event->position().x()));
    // setPosition() emits nothing, so the click is reported by the one seekRequested() below.
    setPosition(ms);
    emit seekRequested(ms);
    event->accept();
}

void WaveformView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Seen while dragging, asked for once let go.
    setPosition(positionAt(int(event->position().x())));
}

void WaveformView::mouseReleaseEvent(QMouseEvent *event)
{
    const qint64 ms = positionAt(int(event->position().x()));
    if (event->button() == Qt::LeftButton && ms != value()) {
        setPosition(ms);
        emit seekRequested(ms);
    }
    event->accept();
}

} // namespace quarn
