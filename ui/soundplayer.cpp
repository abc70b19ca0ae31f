#include "ui/soundplayer.h"

#include "archive/openarchive.h"
#include "sound/sounddecoder.h"
#include "sound/soundstream.h"
#include "ui/uitext.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace quarn {

namespace {

const QString NoOutputText = QStringLiteral("No sound output is available");
const QString NotSoundText = QStringLiteral("Not a sound the program can play: ");

// What the output holds: enough to ride out a busy moment of the window's
// event loop, little enough that playing starts and stops at once.
constexpr int BufferMs = 250;
// How often the output is topped up; well inside the buffer.
constexpr int FeedIntervalMs = 10;
// Played on past the sound's end before the output is let go: it drops
// what it still holds then, and a device may hold a little more than its
// buffer says.
constexpr int TailMs = 100;
// After the sound's end, how long an output that plays nothing more is
// waited for. An idle output may first have to wake up: PulseAudio's null
// sink takes up to two seconds.
constexpr int StuckMs = 3000;

std::optional<SampleType> sampleTypeOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8: return SampleType::UInt8;
    case QAudioFormat::Int16: return SampleType::Int16;
    case QAudioFormat::Int32: return SampleType::Int32;
    case QAudioFormat::Float: return SampleType::Float;
    default: return std::nullopt;
    }
}

bool streamTakes(const QAudioFormat &format)
{
    return sampleTypeOf(format.sampleFormat()) && format.channelCount() >= 1
           && format.channelCount() <= OutputFormat::MaxChannels && format.sampleRate() >= OutputFormat::MinRate
           && format.sampleRate() <= OutputFormat::MaxRate;
}

// The device's own format, so that nothing converts the samples again on
// the way; plain 16-bit stereo when a stream cannot make that one.
std::optional<QAudioFormat> formatFor(const QAudioDevice &device)
{
    QAudioFormat format = device.preferredFormat();
    if (streamTakes(format))
        return format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelCount(2);
    format.setSampleRate(48000);
    if (device.isFormatSupported(format))
        return format;
    return std::nullopt;
}

QString clockText(qint64 ms)
{
    const qint64 tenths = ms / 100;
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600)
        .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

qint64 framesToMs(std::int64_t frames, int rate)
{
    return rate > 0 ? frames * 1000 / rate : 0;
}

} // namespace

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent), m_feedTimer(new QTimer(this))
{
    m_feedTimer->setInterval(FeedIntervalMs);
    connect(m_feedTimer, &QTimer::timeout, this, &SoundPlayer::feed);
}

SoundPlayer::~SoundPlayer()
{
    m_feedTimer->stop();
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        delete m_sink;
    }
}

QString SoundPlayer::playingText(const QString &name, qint64 positionMs, qint64 durationMs)
{
    return QStringLiteral("Playing ") + name + QLatin1Char(' ') + positionText(positionMs, durationMs);
}

QString SoundPlayer::positionText(qint64 positionMs, qint64 durationMs)
{
    return clockText(std::min(positionMs, durationMs)) + QStringLiteral(" / ") + clockText(durationMs);
}

void SoundPlayer::play(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, qint64 fromMs)
{
    stop();
    // The sound first: that it cannot be played is told whatever the output.
    std::optional<SoundDecoder> decoder;
    try {
        decoder.emplace(SoundDecoder::fromArchive(*archive, entry));
    } catch (const SoundError &error) {
        emit stopped(NotSoundText + QString::fromStdString(error.what()));
        return;
    } catch (const std::exception &error) {
        emit stopped(QString::fromStdString(error.what()));
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const std::optional<QAudioFormat> format = device.isNull() ? std::nullopt : formatFor(device);
    if (!format) {
        emit stopped(NoOutputText);
        return;
    }
    m_stream = std::make_unique<SoundStream>(
        std::move(*decoder),
        OutputFormat{format->channelCount(), format->sampleRate(), *sampleTypeOf(format->sampleFormat())});
    const std::int64_t startFrame = std::clamp<std::int64_t>(fromMs * format->sampleRate() / 1000, 0, m_stream->frameCount());
    if (startFrame > 0) {
        try {
            m_stream->seek(startFrame);
        } catch (const SoundError &error) {
            m_stream.reset();
            emit stopped(NotSoundText + QString::fromStdString(error.what()));
            return;
        } catch (const std::exception &error) {
            m_stream.reset();
            emit stopped(QString::fromStdString(error.what()));
            return;
        }
    }
    // Without a parent: see finish().
    m_sink = new QAudioSink(device, *format);
    m_sink->setBufferSize(format->bytesForDuration(qint64(BufferMs) * 1000));
    m_output = m_sink->start();
    if (!m_output || m_sink->error() != QAudio::NoError) {
        finish(NoOutputText);
        return;
    }
    // A server that goes away stops the sink with an error. Queued, so that
    // the sink is never deleted inside its own signal.
    connect(
        m_sink, &QAudioSink::stateChanged, this,
        [this, sink = QPointer<QAudioSink>(m_sink)](QAudio::State state) {
            if (sink && sink == m_sink && state == QAudio::StoppedState && sink->error() != QAudio::NoError)
                finish(NoOutputText);
        },
        Qt::QueuedConnection);
    m_archive = std::move(archive);
    m_entry = entry;
    m_name = entryCaption(entry);
    m_piece.clear();
    m_pieceTaken = 0;
    m_bytesWritten = 0;
    m_soundBytes = m_stream->frameCount() * m_stream->format().bytesPerFrame();
    m_startBytes = startFrame * m_stream->format().bytesPerFrame();
    m_endBytes = m_soundBytes - m_startBytes;
    m_endReached.invalidate();
    // The first samples go to the output now, not on the first tick.
    feed();
    if (m_sink)
        m_feedTimer->start();
}

void SoundPlayer::stop()
{
    finish({});
}

bool SoundPlayer::isPlaying(const OpenArchive *archive, const EntryRecord &entry) const
{
    return isPlaying() && archive == m_archive.get() && entry == m_entry;
}

void SoundPlayer::toggle(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, bool fromStart)
{
    if (!fromStart && isPlaying(archive.get(), entry))
        stop();
    else
        play(std::move(archive), entry);
}

void SoundPlayer::feed()
{
    // Whatever the output has room for, a piece at a time; a piece it took
    // only in part keeps the rest for the next round.
    try {
        while (m_pieceTaken < m_piece.size() || nextPiece(m_sink->bytesFree())) {
            const qint64 written = m_output->write(m_piece.data() + m_pieceTaken, qint64(m_piece.size() - m_pieceTaken));
            if (written <= 0)
                break;
            m_pieceTaken += std::size_t(written);
            m_bytesWritten += written;
        }
    } catch (const SoundError &error) {
        finish(NotSoundText + QString::fromStdString(error.what()));
        return;
    } catch (const std::exception &error) {
        // The archive could not be read on: changed or gone meanwhile.
        finish(QStringLiteral("Playing stopped: ") + QString::fromStdString(error.what()));
        return;
    }
    const qint64 played = playedBytes();
    if (played >= m_endBytes + m_sink->format().bytesForDuration(qint64(TailMs) * 1000)) {
        finish({});
        return;
    }
    if (m_stream->atEnd()) {
        // An output that plays nothing more is given up on.
        if (!m_endReached.isValid())
            m_endReached.start();
        else if (m_endReached.elapsed() > BufferMs + TailMs + StuckMs) {
            finish({});
            return;
        }
    }
    const int frameBytes = m_stream->format().bytesPerFrame();
    const int rate = m_stream->format().sampleRate;
    const qint64 positionMs = framesToMs(positionBytes(played) / frameBytes, rate);
    const qint64 durationMs = framesToMs(m_soundBytes / frameBytes, rate);
    const QString text = playingText(m_name, positionMs, durationMs);
    if (text != m_statusText) {
        m_statusText = text;
        emit playing(text);
    }
    emit progressed(std::min(positionMs, durationMs), durationMs);
}

bool SoundPlayer::nextPiece(qint64 room)
{
    const int frameBytes = m_stream->format().bytesPerFrame();
    const auto frames = std::size_t(std::max<qint64>(room, 0) / frameBytes);
    if (frames == 0)
        return false;
    m_piece.resize(frames * std::size_t(frameBytes));
    if (m_stream->atEnd() && m_looping && m_soundBytes > 0) {
        m_stream->seek(0);
        m_endBytes += m_soundBytes;
        m_endReached.invalidate();
    }
    if (!m_stream->atEnd()) {
        m_piece.resize(m_stream->read(m_piece.data(), frames) * std::size_t(frameBytes));
    } else {
        // Past the end, silence: the output starts playing only once its
        // buffer is full, and after a stall of the event loop fills it again
        // first, so a sound's last piece alone might never be heard.
        const bool unsigned8 = m_stream->format().sampleType == SampleType::UInt8;
        std::fill(m_piece.begin(), m_piece.end(), char(unsigned8 ? 0x80 : 0));
    }
    m_pieceTaken = 0;
    return !m_piece.empty();
}

qint64 SoundPlayer::playedBytes() const
{
    // What went to the output less what it still holds has been played.
    const qint64 held = std::max<qint64>(m_sink->bufferSize() - m_sink->bytesFree(), 0);
    return std::max<qint64>(m_bytesWritten - held, 0);
}

qint64 SoundPlayer::positionBytes(qint64 played) const
{
    if (played >= m_endBytes)
        return m_soundBytes;
    // Looped, the sound starts again every m_soundBytes after its first end.
    return m_soundBytes > 0 ? (m_startBytes + played) % m_soundBytes : 0;
}

void SoundPlayer::finish(const QString &problem)
{
    QAudioSink *sink = m_sink;
    if (!sink && problem.isEmpty())
        return;
    m_feedTimer->stop();
    m_sink = nullptr;
    m_output = nullptr;
    m_stream.reset();
    m_archive.reset();
    m_piece.clear();
    m_statusText.clear();
    if (sink) {
        sink->disconnect(this);
        sink->stop();
    }
    emit stopped(problem);
    // Last, once the player is in order again: Qt's PulseAudio sink runs
    // the event loop while it is deleted. Deleted here rather than later,
    // as a child would be deleted twice when the loop that ran inside its
    // deletion deleted it too.
    delete sink;
}

} // namespace quarn
