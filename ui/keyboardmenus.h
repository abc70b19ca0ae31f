#pragma once

#include <QObject>

namespace quarn {

// A menu opened from the keyboard (the menu key, Shift+F10, a shortcut)
// shows with its first enabled item highlighted, so that Enter chooses it
// and the arrows go on from there; one opened by the mouse shows with none,
// as menus do. Watches the whole application: installed once, on it.
class KeyboardMenus : public QObject {
    Q_OBJECT

public:
    explicit KeyboardMenus(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_lastInputWasKey = false;
};

} // namespace quarn
