#pragma once

#include "ui/inspectedentry.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quarn {

class BackgroundJob;
class SoundPlayer;
class WaveformView;
struct SoundInfo;

// The inspector's sound: its waveform, worked out on a worker thread; play
// and pause (the button, or Space); a click in the waveform goes there,
// Left and Right a second back and on; the position and the length
// ("0:01.2 / 0:02.5"); looping on or off. What cannot be played, or read,
// is told in the pane as a sentence.
class SoundPane : public QWidget {
    Q_OBJECT

public:
    explicit SoundPane(QWidget *parent = nullptr);
    ~SoundPane() override;

    // Measures and shows `entry`'s sound; what played stops.
    void showEntry(const InspectedEntry &entry);
    void clear();

    // Plays from the position, or pauses there.
    void togglePlaying();
    // Goes on from `ms`: playing, or shown there for the next play.
    void seek(qint64 ms);
    void setLooping(bool looping);

    bool isMeasuring() const;
    bool isPlaying() const;
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }
    WaveformView *waveform() const { return m_waveform; }
    // "0:01.2 / 0:02.5"
    QString positionText() const;
    // What the sound is, or why it cannot be played.
    QString statusText() const;

signals:
    // The waveform is there, or the sound found unplayable.
    void measured();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPosition();
    void stopped(const QString &problem);

    InspectedEntry m_entry;
    BackgroundJob *m_measurer;
    SoundPlayer *m_player;
    WaveformView *m_waveform;
    QPushButton *m_play;
    QCheckBox *m_loop;
    QLabel *m_time;
    QLabel *m_status;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    bool m_playable = false;
    bool m_pausing = false; // the player stops because the user paused
};

} // namespace quarn
