#pragma once

#include <QRect>

class QWidget;

namespace quarn {

// Where a window of `size` goes beside `main` on `screen` (both available
// areas, frames included): on the side with room for it, the one with
// more room when both have, else on the larger side, narrowed to fit it
// (or, where that would leave it too narrow for use, at the screen's edge
// over `main`). Vertically level with `main`, kept on the screen.
QRect placeBeside(const QRect &main, const QRect &screen, const QSize &size);

// Moves `window` so that all of it is on its screen, where it fits there;
// for a window that has grown past the screen's edge as it showed.
void keepWholeOnScreen(QWidget *window);

// Moves `window`, not yet shown, beside `main` (see placeBeside()) where
// it would cover it; its frame is taken to be as `main`'s.
void moveBeside(QWidget *window, const QWidget *main);

// Puts `window` back on a screen when too little of it (less than its
// title bar's worth) is on any screen's available area, as after a
// restore on a machine whose screens have changed.
void keepOnScreen(QWidget *window);

} // namespace quarn
