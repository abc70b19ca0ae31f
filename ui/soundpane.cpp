/*
 * Shows one sound at a time and lets it be played, paused, sought and looped. showEntry() empties
 * the pane, then has a worker decode the sound and measure its waveform; the closure the worker
 * returns fills in the widgets and turns the controls on. Playing decodes the sound afresh from
 * m_entry through the player, whose signals move m_positionMs on. That position outlives a pause
 * because m_pausing tells stopped() to keep it, and showPosition() brings the widgets in line
 * after a change.
 */
#include "ui/soundpane.h"

#include "sound/sounddecoder.h"
#include "sound/waveform.h"
#include "ui/backgroundjob.h"
#include "ui/soundplayer.h"
#include "ui/uitext.h"
#include "ui/waveformview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarn {

namespace {

const QString NotSoundText = QStringLiteral("Not a sound the program can play: ");

// "22,050 frames a second, 2 channels, IMA ADPCM"
QString infoText(const SoundInfo &info)
{
    return groupedNumber(info.sampleRate) + QStringLiteral(" frames a second, ")
           + counted(info.channels, "channel", "channels") + QStringLiteral(", ")
           + QString::fromStdString(info.encoding);
}

} // namespace

SoundPane::SoundPane(QWidget *parent)
    : QWidget(parent)
    , m_measurer(new BackgroundJob(this))
    , m_player(new SoundPlayer(this))
    , m_waveform(new WaveformView)
    , m_play(new QPushButton(QStringLiteral("Play")))
    , m_loop(new QCheckBox(QStringLiteral("Loop")))
    , m_time(new QLabel)
    , m_status(new QLabel)
{
    setObjectName(QStringLiteral("SoundPane"));
    m_play->setObjectName(QStringLiteral("PlayButton"));
    m_loop->setObjectName(QStringLiteral("LoopBox"));
    m_time->setObjectName(QStringLiteral("SoundTime"));
    m_time->setAccessibleName(QStringLiteral("Position"));
    m_time->setTextFormat(Qt::PlainText);
    m_status->setObjectName(QStringLiteral("SoundStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *controls = new QHBoxLayout;
    controls->addWidget(m_play);
    controls->addWidget(m_loop);
    controls->addStretch();
    controls->addWidget(m_time);
    // Set on the pane, this layout also gives the widgets made above without a parent their
    // parent, and so their owner.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_waveform, 1);
    layout->addLayout(controls);
    layout->addWidget(m_status);

    connect(m_play, &QPushButton::clicked, this, &SoundPane::togglePlaying);
    connect(m_loop, &QCheckBox::toggled, this, &SoundPane::setLooping);
    connect(m_waveform, &WaveformView::seekRequested, this, &SoundPane::seek);
    connect(m_player, &SoundPlayer::progressed, this, [this](qint64 positionMs, qint64) {
        // The player works out its own length from the output's frame rate, which can round
        // differently, so its position is held within the length shown here.
        m_positionMs = std::min(positionMs, m_durationMs);
        showPosition();
    });
    connect(m_player, &SoundPlayer::stopped, this, &SoundPane::stopped);
    clear();
}

SoundPane::~SoundPane()
{
    // The player is a child, deleted only after this body and after the pane's own members are
    // gone; a signal from it then would reach a half-destroyed pane.
    m_player->disconnect(this);
}

void SoundPane::clear()
{
    showEntry({});
}

bool SoundPane::isMeasuring() const
{
    return m_measurer->isRunning();
}

bool SoundPane::isPlaying() const
{
    return m_player->isPlaying();
}

QString SoundPane::positionText() const
{
    return m_time->text();
}

QString SoundPane::statusText() const
{
    return m_status->text();
}

void SoundPane::showEntry(const InspectedEntry &entry)
{
    m_pausing = true;
    m_player->stop();
    m_pausing = false;
    m_measurer->stop();
    m_entry = entry;
    m_playable = false;
    m_positionMs = m_durationMs = 0;
    m_waveform->setWaveform(nullptr, 0);
    m_status->clear();
    showPosition();
    // clear() ends here: an entry that is not valid leaves play off, no waveform and both times at
    // 0.
    if (!entry.isValid())
        return;
    m_status->setText(QStringLiteral("Reading the sound..."));
    // The worker holds its own copy of the entry, as m_entry may be replaced while it runs. It
    // touches no widget itself; that is left to the closure it returns.
    m_measurer->run([this, entry](const std::atomic<bool> &stop) -> std::function<void()> {
        std::shared_ptr<const Waveform> waveform;
        SoundInfo info;
        QString problem;
        try {
            SoundDecoder decoder = SoundDecoder::fromArchive(*entry.archive, entry.entry);
            info = decoder.info();
            std::optional<Waveform> measured = measureWaveform(decoder, &stop);
            // Without a measurement there is no closure to return, so the pane is left alone and
            // measured() is not emitted.
            if (!measured)
                return {};
            waveform = std::make_shared<const Waveform>(std::move(*measured));
        } catch (const SoundError &error) {
            problem = NotSoundText + QString::fromStdString(error.what());
        } catch (const std::exception &error) {
            problem = QString::fromStdString(error.what()); // a changed archive among them
        }
        return [this, waveform, info, problem] {
            m_playable = waveform != nullptr;
            // Multiplied before dividing to keep the milliseconds: 55,125 frames at 22,050 a
            // second give 2500, where dividing first would give 2000. A rate of 0 gives length 0.
            m_durationMs = info.sampleRate > 0 ? info.frameCount * 1000 / info.sampleRate : 0;
            m_waveform->setWaveform(waveform, m_durationMs);
            m_status->setText(m_playable ? infoText(info) : problem);
            showPosition();
            emit measured();
        };
    });
}

void SoundPane::showPosition()
{
    m_play->setEnabled(m_playable);
    m_waveform->setEnabled(m_playable);
    // Asks the player rather than a flag of the pane's own, so the caption is right also after the
    // sound ended or failed to start.
    m_play->setText(isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_time->setText(SoundPlayer::positionText(m_positionMs, m_durationMs));
    m_waveform->setPosition(m_positionMs);
    m_waveform->setAccessibleDescription(m_time->text());
}

void SoundPane::togglePlaying()
{
    if (!m_playable)
        return;
    if (isPlaying()) {
        // The player emits stopped() before stop() returns, with an empty problem just as at the
        // sound's end. The flag, set only around the call, tells the two apart, so the position
        // stays for the next play.
        m_pausing = true;
        m_player->stop();
        m_pausing = false;
    } else {
        // Playing from the very end would be over at once, as after a seek there, so it starts
        // again from 0; paused at 1200 of 2500 ms, it goes on from 1200.
        if (m_positionMs >= m_durationMs)
            m_positionMs = 0;
        m_player->play(m_entry.archive, m_entry.entry, m_positionMs);
    }
    showPosition();
}

void SoundPane::seek(qint64 ms)
{
    if (!m_playable)
        return;
    m_positionMs = std::clamp<qint64>(ms, 0, m_durationMs);
    if (isPlaying()) {
        // play() stops the running sound before starting it at the new place, and that stop must
        // not send the position to 0 either. A paused sound is not started, only moved.
        m_pausing = true;
        m_player->play(m_entry.archive, m_entry.entry, m_positionMs);
        m_pausing = false;
    }
    showPosition();
}

void SoundPane::setLooping(bool looping)
{
    m_player->setLooping(looping);
    // Keeps the box in step when looping is set from code. The box's toggled() then calls back
    // here once, finds both equal and ends.
    if (m_loop->isChecked() != looping)
        m_loop->setChecked(looping);
}

void SoundPane::stopped(const QString &problem)
{
    // A failure keeps the position, so that play can be tried again from the same place.
    if (!problem.isEmpty())
        m_status->setText(problem);
    else if (!m_pausing)
        m_positionMs = 0; // the end: the next play starts again
    showPosition();
}

void SoundPane::keyPressEvent(QKeyEvent *event)
{
    // A focused button or check box takes Space for itself; it comes here when the focused child
    // leaves it unhandled.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier)
        togglePlaying();
    else
        QWidget::keyPressEvent(event);
}

} // namespace quarn
