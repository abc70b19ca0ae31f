/*
 * Owns three actions and moves them in and out of a menu each time placeIn() runs, without
 * creating or deleting any there.
 */
#include "ui/soundmenuitems.h"

#include <QAction>
#include <QMenu>

namespace quarn {

SoundMenuItems::SoundMenuItems(QObject *parent)
    : QObject(parent), m_separator(new QAction(this)), m_play(new QAction(QStringLiteral("Play"), this)),
      m_stop(new QAction(QStringLiteral("Stop"), this))
{
    m_separator->setSeparator(true);
    m_play->setObjectName(QStringLiteral("PlayAction"));
    m_stop->setObjectName(QStringLiteral("StopAction"));
}

void SoundMenuItems::placeIn(QMenu *menu, QAction *before, bool canPlay, bool canStop)
{
    // All come out first, so that inserting before the same action gives separator, Play, Stop in
    // that order whatever stood there.
    for (QAction *item : {m_separator, m_play, m_stop})
        menu->removeAction(item);
    if (canPlay || canStop)
        menu->insertAction(before, m_separator);
    if (canPlay)
        menu->insertAction(before, m_play);
    if (canStop)
        menu->insertAction(before, m_stop);
}

} // namespace quarn
