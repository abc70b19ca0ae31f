#include "ui/findresultkeys.h"

#include "ui/uitext.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace quarn {

FindResultKey findResultKey(const QKeyEvent *key, bool playsSounds)
{
    if (key->key() == Qt::Key_Escape)
        return FindResultKey::Query;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier)
        return FindResultKey::ShowInTree;
    // As a file manager's quick look does. Without a player Space keeps
    // selecting the current result, as in any list.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && playsSounds)
        return FindResultKey::Play;
    if (opensContextMenu(key))
        return FindResultKey::Menu;
    return FindResultKey::None;
}

QPoint keyMenuPlace(const QAbstractItemView &view)
{
    const QRect place = view.visualRect(view.currentIndex());
    return view.viewport()->mapToGlobal(place.isValid() ? place.bottomLeft() : QPoint(0, 0));
}

} // namespace quarn
