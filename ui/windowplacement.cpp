/*
 * Works out where secondary windows go and pulls windows back onto a screen. placeBeside() is pure
 * arithmetic on rectangles that include the frames; moveBeside() feeds it real windows and takes
 * the frame off again. The two keep functions correct a window where it stands, and leave it alone
 * when it is already well placed.
 */
#include "ui/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quarn {

QRect placeBeside(const QRect &main, const QRect &screen, const QSize &size)
{
    // Narrower than this, a window of results is no use: it goes over the
    // main window instead.
    constexpr int NarrowestUseful = 320;
    const int leftRoom = main.left() - screen.left();
    const int rightRoom = screen.right() - main.right();
    int width = std::min(size.width(), screen.width());
    // With 600 free on the left and 520 on the right, a width of 700 becomes 600 and goes left.
    // With 100 and 200 it stays 700 and overlaps main.
    if (width > std::max(leftRoom, rightRoom) && std::max(leftRoom, rightRoom) >= NarrowestUseful)
        width = std::max(leftRoom, rightRoom); // narrowed to fit beside it
    const int height = std::min(size.height(), screen.height());
    const bool leftFits = leftRoom >= width;
    const bool rightFits = rightRoom >= width;
    bool right = rightRoom >= leftRoom;
    // When both sides fit, or neither does, the roomier one chosen above stands, the right on a
    // tie.
    if (leftFits != rightFits)
        right = rightFits;
    const int x = right ? std::min(main.right() + 1, screen.right() + 1 - width) : std::max(main.left() - width, screen.left());
    // The height was capped to the screen's, so the upper bound can't fall below the lower one,
    // which std::clamp requires.
    const int y = std::clamp(main.top(), screen.top(), screen.bottom() + 1 - height);
    return {x, y, width, height};
}

void keepOnScreen(QWidget *window)
{
    // Enough to take hold of the title bar.
    constexpr int Reachable = 40;
    const QRect frame = window->frameGeometry();
    for (const QScreen *screen : QGuiApplication::screens()) {
        // Each screen is tested alone: 30 pixels on each of two don't add up.
        const QRect seen = screen->availableGeometry().intersected(frame);
        if (seen.width() >= Reachable && seen.height() >= Reachable)
            return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->resize(window->size().boundedTo(area.size()));
    window->move(area.topLeft());
}

void keepWholeOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The left edge is applied last, so it wins when the frame is wider than the area. In an area
    // 1920 wide from 0, a frame 600 wide at 1500 moves to 1320, and one 2000 wide to 0.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top())
        window->move(window->pos() + QPoint(x - frame.left(), y - frame.top()));
}

void moveBeside(QWidget *window, const QWidget *main)
{
    const QScreen *screen = main->screen();
    if (!screen || !window->frameGeometry().intersects(main->frameGeometry()))
        return;
    // A frame is not known before the window shows: taken to be as main's.
    const QRect outer = main->frameGeometry();
    const QRect inner = main->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const QRect beside = placeBeside(outer, screen->availableGeometry(), window->size().grownBy(frame));
    // setGeometry() takes the rectangle without the frame, so the margins added to the size for
    // placing are removed here.
    window->setGeometry(beside.marginsRemoved(frame));
}

} // namespace quarn
