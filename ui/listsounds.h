#pragma once

#include <QObject>
#include <QString>

namespace quarn {

class ArchiveBrowser;
class SoundPlayer;
class StatusLabel;

// The sounds of the main window's list, through the one player the window
// shares with its Find window: play() toggles the selected row's sound,
// choosing another entry stops it. Meanwhile the status line shows how far
// it has come, and its usual text again once it ends; a sound that cannot
// be played says why there, and that stays.
class ListSounds : public QObject {
    Q_OBJECT

public:
    ListSounds(ArchiveBrowser *browser, SoundPlayer *player, StatusLabel *status, QObject *parent);

    // Plays the selected row's sound, from the start or as a toggle: a
    // sound that plays already stops.
    void play(bool fromStart);
    // Whether the selected row is a sound.
    bool canPlay() const;
    // The status line's text while no sound plays, shown now.
    void setUsualText(const QString &text);

private:
    void stopUnlessSelectedPlays();
    void showStopped(const QString &problem);

    ArchiveBrowser *m_browser;
    SoundPlayer *m_player;
    StatusLabel *m_status;
    QString m_usual;
};

} // namespace quarn
