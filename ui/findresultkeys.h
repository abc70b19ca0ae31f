#pragma once

#include <QKeyEvent>
#include <QPoint>

class QAbstractItemView;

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

// Tells what `key` asks of `view` (a view of the results, with their
// signals) by the signal for it; false for a key of the view's own.
template <typename View>
bool tellResultKey(View &view, const QKeyEvent *key, bool playsSounds)
{
    switch (findResultKey(key, playsSounds)) {
    case FindResultKey::None: return false;
    case FindResultKey::Query: emit view.queryRequested(); break;
    case FindResultKey::ShowInTree: emit view.showInTreeRequested(); break;
    case FindResultKey::Play:
        if (!key->isAutoRepeat())
            emit view.playRequested();
        break;
    case FindResultKey::Menu: emit view.menuRequested(keyMenuPlace(view)); break;
    }
    return true;
}

} // namespace quarn
