/*
 * Plays the list's selected sound and shares the status line between the player's progress and a
 * usual text. A selection change stops a sound that is no longer the selected one, and the
 * player's stopped signal puts the usual text back.
 */
#include "ui/listsounds.h"

#include "archive/archivestack.h"
#include "sound/sounddecoder.h"
#include "ui/archivebrowser.h"
#include "ui/soundplayer.h"
#include "ui/statuslabel.h"

namespace quarn {

ListSounds::ListSounds(ArchiveBrowser *browser, SoundPlayer *player, StatusLabel *status, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
    , m_player(player)
    , m_status(status)
    , m_usual(status->text())
{
    connect(m_browser, &ArchiveBrowser::listSelectionChanged, this, &ListSounds::stopUnlessSelectedPlays);
    connect(m_player, &SoundPlayer::playing, m_status, &StatusLabel::setText);
    connect(m_player, &SoundPlayer::stopped, this, &ListSounds::showStopped);
}

void ListSounds::play(bool fromStart)
{
    // With no entry selected this does nothing.
    if (const EntryRecord *entry = m_browser->selectedListedEntry())
        m_player->toggle(m_browser->archives()->sharedArchive(entry->archive), *entry, fromStart);
}

bool ListSounds::canPlay() const
{
    const EntryRecord *entry = m_browser->selectedListedEntry();
    return entry && isSound(m_browser->archives()->archiveOf(*entry), *entry);
}

void ListSounds::setUsualText(const QString &text)
{
    // Shown at once, even over a sound's progress, and again once it ends.
    m_usual = text;
    m_status->setText(text);
}

void ListSounds::stopUnlessSelectedPlays()
{
    const EntryRecord *entry = m_browser->selectedListedEntry();
    // Both archive and entry must match, so selecting the playing sound again doesn't cut it off,
    // while an empty selection stops it.
    if (m_player->isPlaying()
        && !(entry && m_player->isPlaying(&m_browser->archives()->archiveOf(*entry), *entry)))
        m_player->stop();
}

void ListSounds::showStopped(const QString &problem)
{
    if (problem.isEmpty())
        m_status->setText(m_usual);
    else
        setUsualText(problem);
}

} // namespace quarn
