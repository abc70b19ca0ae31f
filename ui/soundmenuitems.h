#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace quarn {

// "Play" and "Stop" for a context menu, after a separator of their own.
// Each stands in the menu only where it applies, as the menu shows: Play
// on a sound, Stop while one plays; the menu itself stays the one made
// once, so what assistive technology holds of it stays valid.
class SoundMenuItems : public QObject {
    Q_OBJECT

public:
    explicit SoundMenuItems(QObject *parent);

    QAction *play() const { return m_play; }
    QAction *stop() const { return m_stop; }

    // Puts the items that apply into `menu` before `before` (null: at its
    // end), and takes the others out.
    void placeIn(QMenu *menu, QAction *before, bool canPlay, bool canStop);

private:
    QAction *m_separator;
    QAction *m_play;
    QAction *m_stop;
};

} // namespace quarn
