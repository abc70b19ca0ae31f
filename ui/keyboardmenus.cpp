/*
 * Remembers whether the last input came from the keyboard or the mouse, and when a menu shows
 * after a key, highlights its first usable item. The filter only looks on: it leaves the events to
 * go their usual way.
 */
#include "ui/keyboardmenus.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace quarn {

KeyboardMenus::KeyboardMenus(QObject *parent)
    : QObject(parent)
{
}

bool KeyboardMenus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
        // A context menu event of the keyboard is the menu key or Shift+F10.
        if (event->type() == QEvent::KeyPress
            || static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard)
            m_lastInputWasKey = true;
        else
            m_lastInputWasKey = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_lastInputWasKey = false;
        break;
    case QEvent::Show:
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && m_lastInputWasKey) {
            // After the menu has set itself up for showing.
            QTimer::singleShot(0, menu, [menu = QPointer<QMenu>(menu)] {
                // By the time this runs the menu may be gone or closed, or have an item
                // highlighted already, which must not be moved. Separators and disabled or hidden
                // items are passed over; if nothing else is there, none is highlighted.
                if (!menu || !menu->isVisible() || menu->activeAction())
                    return;
                for (QAction *action : menu->actions())
                    if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                        menu->setActiveAction(action);
                        return;
                    }
            });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quarn
