#pragma once

#include "archive/entryrecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;

namespace quarn {

class OpenArchive;
class SoundStream;

// Plays one sound of an archive at a time on the default sound output. The
// sound is decoded a piece at a time as the output has room for it, on the
// thread the player lives in, so that playing never holds up the window
// whatever the sound's length: nothing is decoded ahead of what the output
// holds, a quarter of a second.
class SoundPlayer : public QObject {
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // Stops what plays, then starts `entry` of `archive`, `fromMs` into it
    // (held within the sound). A sound the program cannot play, an archive
    // that cannot be read (changed on disk, ...), or no sound output ends
    // at once in stopped() with the reason.
    void play(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, qint64 fromMs = 0);
    // Stops `entry` of `archive` when it plays, unless `fromStart`; plays
    // it from its start otherwise.
    void toggle(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, bool fromStart);
    // Ends playing at once with stopped(); nothing when nothing plays.
    void stop();

    // Whether a sound that reaches its end goes on from its start, without
    // a gap; for what plays now too.
    void setLooping(bool looping) { m_looping = looping; }
    bool isLooping() const { return m_looping; }

    bool isPlaying() const { return m_sink != nullptr; }
    // Whether it is `entry` of `archive` that plays.
    bool isPlaying(const OpenArchive *archive, const EntryRecord &entry) const;
    // "Playing NAME 0:01.2 / 0:02.5": position and duration in minutes,
    // seconds and whole tenths; the position never past the duration.
    static QString playingText(const QString &name, qint64 positionMs, qint64 durationMs);
    // "0:01.2 / 0:02.5": the same without the name.
    static QString positionText(qint64 positionMs, qint64 durationMs);

signals:
    // The status line's text while a sound plays, whenever it changes.
    void playing(const QString &statusText);
    // Where playing is in the sound, and the sound's length, in ms; as the
    // position moves on, a tenth of a second at a time or more often.
    void progressed(qint64 positionMs, qint64 durationMs);
    // Playing is over. `problem` is empty at the sound's end and after
    // stop(); otherwise it is the status line's text that tells why the
    // sound could not start or go on.
    void stopped(const QString &problem);

private:
    void feed();
    bool nextPiece(qint64 room);
    void finish(const QString &problem);
    qint64 playedBytes() const;
    // Of the sound, where the output plays now.
    qint64 positionBytes(qint64 played) const;

    std::unique_ptr<SoundStream> m_stream;
    QAudioSink *m_sink = nullptr;
    QIODevice *m_output = nullptr; // the sink's, written to as it has room
    QTimer *m_feedTimer;
    std::vector<char> m_piece;    // converted, not yet taken by the output
    std::size_t m_pieceTaken = 0; // bytes of m_piece the output has taken
    qint64 m_bytesWritten = 0;
    qint64 m_soundBytes = 0; // the whole sound in the output's format
    qint64 m_startBytes = 0; // of the sound, where playing started
    // Of what goes to the output, where the sound ends: moved on by a
    // sound's length each time a loop starts it again.
    qint64 m_endBytes = 0;
    bool m_looping = false;
    // Started once the whole sound has gone to the output.
    QElapsedTimer m_endReached;

    std::shared_ptr<const OpenArchive> m_archive;
    EntryRecord m_entry;
    QString m_name;
    QString m_statusText;
};

} // namespace quarn
