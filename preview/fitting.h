#pragma once

namespace quarn {

struct WindowPlace {
    int left;
    int top;
};

// Places a window of the given outer size with its right edge at x and its
// top at y, then pulls it onto the screen: left and top edges first, then
// right and bottom, so a window larger than the screen ends flush with the
// screen's right and bottom edges.
constexpr WindowPlace fitToScreen(int x, int y, int outerWidth, int outerHeight, int screenWidth, int screenHeight)
{
    WindowPlace place{x - outerWidth, y};
    if (place.left < 0)
        place.left = 0;
    if (screenWidth < place.left + outerWidth)
        place.left = screenWidth - outerWidth;
    if (place.top < 0)
        place.top = 0;
    if (screenHeight < place.top + outerHeight)
        place.top = screenHeight - outerHeight;
    return place;
}

} // namespace quarn
