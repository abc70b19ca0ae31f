#pragma once

class QAbstractItemView;
class QKeyEvent;
class QPoint;

namespace quarn {

// What a key pressed in the Find window's results asks for. Its list and
// its grid of thumbnails answer the same keys alike.
enum class FindResultKey {
    None,       // the view's own: moving, selecting, Ctrl+A, ...
    Query,      // Esc: back to the query
    ShowInTree, // Enter or Return
    Play,       // Space where sounds play: the current result, or stop it
    Menu,       // the menu key or Shift+F10
};

FindResultKey findResultKey(const QKeyEvent *key, bool playsSounds);

// Where a menu asked for by a key opens: below the view's current item.
QPoint keyMenuPlace(const QAbstractItemView &view);

} // namespace quarn
