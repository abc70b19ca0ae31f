// The sound player, on its own and in the windows. Qt Multimedia connects
// to a sound server once per process, when devices are first looked for,
// so every test that reaches a sound output runs in a child process of this
// program: the parent starts a PulseAudio server of its own in a temporary
// folder, with a null sink, and points the child's environment at it; the
// child plays, records the sink's monitor with parec, and checks what was
// heard. A test without a server skips with the reason.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "sound/sounddecoder.h"
#include "sound/soundsource.h"
#include "sound/wavheader.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "tools/wavbuilder.h"
#include "ui/filelistmodel.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"
#include "ui/soundpane.h"
#include "ui/soundplayer.h"
#include "ui/waveformview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Which child case a child process runs; set only in children.
constexpr char ChildCaseVariable[] = "QUARN_SOUND_CHILD_CASE";
constexpr char MonitorName[] = "test.monitor";
constexpr int RecordRate = 44100; // the null sink's own

// An archive of sounds/ holding the given files, and its entries by name.
struct SoundArchive {
    std::string path;
    std::map<std::string, EntryRecord> entries;
    std::shared_ptr<const OpenArchive> opened;
};

SoundArchive soundArchive(const TempDir &dir, const std::vector<rezwriter::FileLayout> &files)
{
    SoundArchive archive{dir.write("sounds.rez", rezwriter::buildArchive(DirLayout{"", {}, {{"sounds", files, {}}}})),
                         {},
                         {}};
    archive.opened = openArchive(archive.path).archive;
    for (const EntryRecord &entry : archive.opened->tree().root().child(0)->entries())
        archive.entries[std::string(entry.name.view())] = entry;
    return archive;
}

// A sound made by sox from its arguments after "sox -n" and before "synth".
std::string soxSound(const TempDir &dir, const std::string &format, const std::string &synth)
{
    const ToolRun run = runTool(dir, "sox -n " + format + " made.wav synth " + synth);
    EXPECT_EQ(run.status, 0) << run.err;
    return readFile(dir.file("made.wav"));
}

// An IMA ADPCM sound of `seconds` whole seconds of a tone, made by sox for
// one second and then repeated block by block (each block decodes on its
// own): sox alone takes a minute here for ten minutes of sound.
std::string longAdpcmSound(const TempDir &dir, int seconds)
{
    const std::string second = soxSound(dir, "-r 44100 -c 2 -e ima-adpcm", "1 sine 440");
    SoundSource source = SoundSource::fromBytes(second);
    const WavHeader header = readWavHeader(source);
    const std::size_t blocks = std::size_t(header.dataSize / header.blockAlign);
    const std::string data = second.substr(std::size_t(header.dataOffset), blocks * std::size_t(header.blockAlign));
    std::string repeated;
    repeated.reserve(data.size() * std::size_t(seconds));
    for (int i = 0; i < seconds; ++i)
        repeated += data;
    wavbuilder::Format format{wav::FormatImaAdpcm, 2, 44100, std::uint16_t(header.blockAlign), 4,
                              wavbuilder::imaExtra(std::uint16_t(header.samplesPerBlock))};
    return wavbuilder::sound(format, repeated);
}

// A PulseAudio server with a null sink named "test", its sockets and state
// in `dir`. Stopped with the object.
class SoundServer {
public:
    explicit SoundServer(const TempDir &dir)
        : m_dir(QString::fromStdString(dir.path()))
    {
        QProcessEnvironment environment = clientEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir); // its state folder, ~/.config/pulse
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // As root it warns and goes on; -n loads nothing but what is named.
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--load=module-null-sink sink_name=test"),
                         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
        if (!m_process.waitForStarted(10000)) {
            m_problem = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
            return;
        }
        // Ready once it listens, which it does after making the sink.
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket()) && m_process.state() == QProcess::Running && waited.elapsed() < 10000)
            m_process.waitForFinished(20);
        if (!QFileInfo::exists(socket()))
            m_problem = QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(m_process.readAll());
    }

    ~SoundServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    bool isRunning() const { return m_problem.isEmpty(); }
    const QString &problem() const { return m_problem; }
    QString socket() const { return m_dir + QStringLiteral("/native"); }

    // What a client needs to reach this server and no other, and to keep
    // its own files in the server's folder.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("PULSE_COOKIE"), m_dir + QStringLiteral("/cookie"));
        return environment;
    }

private:
    QString m_dir;
    QProcess m_process;
    QString m_problem;
};

// Runs child case `name` of this program with `environment`; fails the test
// with the child's output unless its one test passed.
void expectChildPasses(const char *name, QProcessEnvironment environment)
{
    environment.insert(QLatin1String(ChildCaseVariable), QLatin1String(name));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SoundPlayerChild.Run")});
    const bool finished = child.waitForFinished(50000);
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(finished) << name << " did not finish:\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A filter that matches nothing passes too.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// The sink's monitor recorded, from when it is made, as 16-bit stereo at
// the sink's rate.
class Recording {
public:
    explicit Recording(const TempDir &dir)
        : m_file(dir.file("recording.raw"))
    {
        m_parec.setStandardOutputFile(QString::fromStdString(m_file));
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--latency-msec=10"), QStringLiteral("-d"), QLatin1String(MonitorName),
                       QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                       QStringLiteral("--rate=") + QString::number(RecordRate), QStringLiteral("--channels=2")});
        // Recording once the server lists it; what plays before would be lost.
        const bool listed = QTest::qWaitFor([&dir] {
            return !runTool(dir, "pactl list short source-outputs").out.empty();
        }, 10000);
        EXPECT_TRUE(listed) << "parec did not start recording";
    }

    ~Recording()
    {
        m_parec.terminate();
        m_parec.waitForFinished(10000);
    }

    // One channel of what has been recorded so far.
    std::vector<std::int16_t> channel(int which) const
    {
        const std::string bytes = readFile(m_file);
        std::vector<std::int16_t> samples(bytes.size() / 4);
        for (std::size_t i = 0; i < samples.size(); ++i)
            std::memcpy(&samples[i], bytes.data() + 4 * i + 2 * std::size_t(which), 2);
        return samples;
    }

private:
    std::string m_file;
    QProcess m_parec;
};

// A tone found in a recording: from its first loud sample to its last.
struct Tone {
    double seconds = 0;
    double frequency = 0; // from the first rising zero crossing to the last
    int peak = 0;
};

Tone toneIn(const std::vector<std::int16_t> &samples)
{
    constexpr int Loud = 1000;
    const auto loud = [](std::int16_t sample) { return std::abs(int(sample)) > Loud; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    if (first == samples.end())
        return {};
    const auto end = last.base();
    Tone tone;
    tone.seconds = double(end - first) / RecordRate;
    // Where each rising crossing falls between its two samples.
    std::vector<double> rising;
    for (auto it = first + 1; it != end; ++it) {
        if (*(it - 1) < 0 && *it >= 0)
            rising.push_back(double(it - first) - double(*it) / (double(*it) - double(*(it - 1))));
        tone.peak = std::max(tone.peak, std::abs(int(*it)));
    }
    if (rising.size() > 1)
        tone.frequency = double(rising.size() - 1) * RecordRate / (rising.back() - rising.front());
    return tone;
}

// ---- Cases run in a child process, under the parent's environment ----

struct ToneCase {
    const char *soxFormat;
    double frequency;
    const char *seconds;     // for sox
    const char *shownLength; // in the status line
    const char *shownNearEnd; // a position the status line reaches at least
};

// Plays a tone and checks what the sink played, and what the status line
// would show meanwhile.
void playsTone(const ToneCase &c)
{
    TempDir dir;
    const std::string sound = soxSound(dir, c.soxFormat, std::string(c.seconds) + " sine " + std::to_string(c.frequency));
    SoundArchive archive = soundArchive(dir, {{"step", "WAV", sound}, {"other", "WAV", sound}});
    Recording recording(dir);

    SoundPlayer player;
    QStringList texts;
    QObject::connect(&player, &SoundPlayer::playing, [&](const QString &text) { texts << text; });
    QSignalSpy stopped(&player, &SoundPlayer::stopped);
    player.play(archive.opened, archive.entries["step"]);
    ASSERT_TRUE(player.isPlaying()) << stopped.value(0).value(0).toString().toStdString();
    EXPECT_TRUE(player.isPlaying(archive.opened.get(), archive.entries["step"]));
    EXPECT_FALSE(player.isPlaying(archive.opened.get(), archive.entries["other"]));
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first().toStdString(), std::string("Playing step.WAV 0:00.0 / ") + c.shownLength);

    ASSERT_TRUE(stopped.wait(15000));
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.first().first().toString().toStdString(), "") << "the end is no problem";
    EXPECT_FALSE(player.isPlaying());
    // The position went on in tenths, never back, and came near the end.
    QStringList positions;
    for (const QString &text : texts)
        positions << text.section(QLatin1Char(' '), 2, 2);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << positions.join(u' ').toStdString();
    EXPECT_GE(positions.last(), QLatin1String(c.shownNearEnd)) << positions.join(u' ').toStdString();

    // All of the tone, at its own pitch, on both channels. The monitor
    // may hand over its last part a little after the sink played it.
    const double seconds = std::stod(c.seconds);
    Tone left, right;
    (void)QTest::qWaitFor([&] {
        left = toneIn(recording.channel(0));
        right = toneIn(recording.channel(1));
        return left.seconds > seconds - 0.03 && right.seconds > seconds - 0.03;
    }, 5000);
    for (const Tone &tone : {left, right}) {
        EXPECT_NEAR(tone.seconds, seconds, 0.03);
        EXPECT_NEAR(tone.frequency, c.frequency, 2.0);
        EXPECT_GT(tone.peak, 16000) << "sox's tone is near full scale";
    }
}

// A Microsoft ADPCM sound whose block after a second and a bit names a
// predictor it does not have: what played is ended, and the reason told.
void badBlockMidway()
{
    TempDir dir;
    constexpr std::uint16_t BlockAlign = 256;
    constexpr std::uint16_t BlockFrames = (BlockAlign - wav::MsHeaderBytes) * 2 + 2;
    std::string data(std::size_t(BlockAlign) * 50, '\0'); // silence, predictor 0
    data += std::string(1, char(200)) + std::string(BlockAlign - 1, '\0');
    const std::string sound = wavbuilder::sound(
        {wav::FormatMsAdpcm, 1, 22050, BlockAlign, 4, wavbuilder::msExtra(BlockFrames, wavbuilder::msDefaultCoefficients())},
        data);
    SoundArchive archive = soundArchive(dir, {{"step", "WAV", sound}});
    SoundPlayer player;
    QSignalSpy stopped(&player, &SoundPlayer::stopped);
    player.play(archive.opened, archive.entries["step"]);
    EXPECT_TRUE(player.isPlaying()) << "the first blocks are good";
    ASSERT_TRUE(stopped.wait(15000));
    const std::string reason = errorOf([&] {
        SoundDecoder decoder = SoundDecoder::fromBytes(sound);
        std::vector<std::int16_t> samples(BlockFrames, 0);
        while (decoder.read(samples.data(), BlockFrames) > 0) {
        }
    });
    EXPECT_EQ(stopped.first().first().toString().toStdString(), "Not a sound the program can play: " + reason);
    EXPECT_FALSE(player.isPlaying());
}

void noOutput()
{
    TempDir dir;
    SoundArchive archive = soundArchive(dir, {{"step", "WAV", soxSound(dir, "-r 8000 -c 1", "0.2 sine 440")}});
    SoundPlayer player;
    QSignalSpy stopped(&player, &SoundPlayer::stopped);
    player.play(archive.opened, archive.entries["step"]);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.first().first().toString().toStdString(), "No sound output is available");
}

// Ten minutes of sound: the event loop keeps turning while it starts and
// plays, and a stop ends it at once.
void longSoundNeverStalls()
{
    TempDir dir;
    SoundArchive archive = soundArchive(dir, {{"rain", "WAV", longAdpcmSound(dir, 600)}});
    SoundPlayer player;
    QString text;
    QObject::connect(&player, &SoundPlayer::playing, [&](const QString &shown) { text = shown; });

    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
    });
    sinceTick.start();
    ticker.start();
    QTimer::singleShot(20, &player, [&] { player.play(archive.opened, archive.entries["rain"]); });
    const bool advanced = QTest::qWaitFor([&] { return text.section(u' ', 2, 2) >= QStringLiteral("0:01.0"); }, 15000);
    ticker.stop();
    ASSERT_TRUE(advanced) << text.toStdString();
    // Decoding the ten minutes up front would stall for seconds; a busy
    // machine or a sanitizer build may hold a tick back for tens of
    // milliseconds without any fault.
    EXPECT_LT(longestStall, 250) << "ms without an event";

    QSignalSpy stopped(&player, &SoundPlayer::stopped);
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.first().first().toString().toStdString(), "");
}

// The main window on sounds/ of an archive: a tone of five seconds, one of
// a third of a second, a texture and an entry that only looks like a sound.
enum SoundRow { Step, Beep, Sky, Door };

struct SoundWindow {
    TempDir dir;
    SoundArchive archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
    SoundPlayer *player = nullptr;

    void open()
    {
        std::array<std::uint32_t, 256> palette{};
        archive = soundArchive(dir, {{"step", "WAV", soxSound(dir, "-r 44100 -c 2", "5 sine 440")},
                                     {"beep", "WAV", soxSound(dir, "-r 22050 -c 1", "0.3 sine 660")},
                                     {"sky", "DTX", rezwriter::makeDtx(2, 2, palette, std::string(4, '\0'))},
                                     {"door", "WAV", std::string("RIFF\x04\0\0\0WAVX", 12)}});
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(showActive(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive.path);
        ASSERT_NE(window->archives(), nullptr);
        // (The offscreen platform leaves no window active once the dialog goes.)
        ASSERT_TRUE(showActive(window.get()));
        ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
        player = window->findChild<SoundPlayer *>();
        ASSERT_NE(player, nullptr);
        c.list->setFocus();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(c.list, key, modifiers);
    }

    bool messageBoxShown() const
    {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::any_of(tops.begin(), tops.end(),
                           [](QWidget *top) { return qobject_cast<QMessageBox *>(top) && top->isVisible(); });
    }
};

// Shows a context menu with `show`, reads its items as a screen reader
// does, and chooses the one named `choice` (or closes the menu).
QStringList readMenu(const std::function<void()> &show, const QString &choice)
{
    QStringList names;
    bool answered = false;
    answerNextPopupMenu([&](QMenu *menu) {
        const std::vector<AccessibleControl> read = reachableControls(menu);
        for (std::size_t i = 1; i < read.size(); ++i) {
            EXPECT_EQ(read[i].role, QAccessible::MenuItem) << read[i].path.toStdString();
            EXPECT_TRUE(read[i].parentLeadsBack) << read[i].path.toStdString();
            names << read[i].name;
        }
        const QList<QAction *> items = menu->actions();
        const auto chosen = std::find_if(items.begin(), items.end(),
                                         [&](QAction *item) { return item->objectName() == choice; });
        if (!choice.isEmpty() && chosen != items.end())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*chosen).center());
        else
            menu->close();
        answered = true;
    });
    show();
    EXPECT_TRUE(waitFor([&] { return answered; }));
    return names;
}

// Each way to start the selected sound, each way to stop it.
void listKeysPlayAndStop()
{
    SoundWindow w;
    ASSERT_NO_FATAL_FAILURE(w.open());
    const QString usual = w.window->statusText();
    const auto key = [&w](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return [&w, key, modifiers] { w.press(key, modifiers); };
    };
    const struct {
        const char *name;
        std::function<void()> start, stop;
    } cases[] = {
        {"Space, then Space", key(Qt::Key_Space), key(Qt::Key_Space)},
        {"Return, then Esc", key(Qt::Key_Return), key(Qt::Key_Escape)},
        {"keypad Enter, then another entry", key(Qt::Key_Enter, Qt::KeypadModifier),
         // which previews after its wait, as ever
         [&w] { EXPECT_TRUE(previewRow(*w.window, Sky)); }},
        {"double-click, then Return",
         [&w] {
             // A click, then the second press.
             const QPoint at = w.c.list->visualRect(w.c.listModel->index(Step, 0)).center();
             QTest::mouseClick(w.c.list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(w.c.list->viewport(), Qt::LeftButton, {}, at);
         },
         key(Qt::Key_Return)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        selectRow(*w.window, Step);
        w.c.list->setFocus();
        c.start();
        EXPECT_TRUE(w.player->isPlaying());
        EXPECT_EQ(w.window->statusText(), "Playing step.WAV 0:00.0 / 0:05.0");
        c.stop();
        EXPECT_FALSE(w.player->isPlaying());
        EXPECT_EQ(w.window->statusText(), usual);
    }

    // To the end: the position goes on, then the usual text is back.
    selectRow(*w.window, Beep);
    w.c.list->setFocus();
    QStringList shown;
    w.press(Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] {
        if (shown.isEmpty() || shown.last() != w.window->statusText())
            shown << w.window->statusText();
        return !w.player->isPlaying();
    }, 10000));
    ASSERT_GE(shown.size(), 2);
    // A loaded machine may look first when a tenth has gone by already.
    EXPECT_TRUE(shown.first().startsWith("Playing beep.WAV 0:00.") && shown.first().endsWith(" / 0:00.3"))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[shown.size() - 2].startsWith("Playing beep.WAV 0:00.")) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.last(), usual);
    EXPECT_FALSE(w.messageBoxShown());
}

void listMenuPlaysAndStops()
{
    SoundWindow w;
    ASSERT_NO_FATAL_FAILURE(w.open());
    const QString usual = w.window->statusText();
    selectRow(*w.window, Step);
    const auto showMenu = [&w] { rightClick(w.c.list, w.c.listModel->index(Step, 0)); };
    EXPECT_EQ(readMenu(showMenu, QStringLiteral("PlayAction")), (QStringList{"Rip It!", "Save Picture as PNG...", "Inspect", "Play"}));
    EXPECT_TRUE(w.player->isPlaying());
    EXPECT_EQ(w.window->statusText(), "Playing step.WAV 0:00.0 / 0:05.0");
    // While it plays, Stop too; shown again, the menu reads as it should.
    EXPECT_EQ(readMenu(showMenu, QStringLiteral("StopAction")),
              (QStringList{"Rip It!", "Save Picture as PNG...", "Inspect", "Play", "Stop"}));
    EXPECT_FALSE(w.player->isPlaying());
    EXPECT_EQ(w.window->statusText(), usual);
    EXPECT_EQ(readMenu(showMenu, QString()), (QStringList{"Rip It!", "Save Picture as PNG...", "Inspect", "Play"}));
}

// Space in the Find window's results plays and stops; Enter still shows
// the result in the tree, which lets it play on.
void findResultsPlayAndStop()
{
    SoundWindow w;
    ASSERT_NO_FATAL_FAILURE(w.open());
    const QString usual = w.window->statusText();
    FindWindow *find = w.window->findWindow();
    find->findIn(nullptr);
    auto *query = find->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
    auto *rows = find->findChild<QAbstractItemView *>(QStringLiteral("FindResults"));
    ASSERT_NE(rows, nullptr);
    QTest::keyClicks(query, QStringLiteral("step"));
    ASSERT_TRUE(waitFor([&] { return !find->isFinding() && rows->model()->rowCount() == 1; }));
    QTest::keyClick(query, Qt::Key_Down);
    ASSERT_TRUE(rows->hasFocus());

    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_TRUE(w.player->isPlaying());
    EXPECT_EQ(w.window->statusText(), "Playing step.WAV 0:00.0 / 0:05.0");
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_FALSE(w.player->isPlaying());
    EXPECT_EQ(w.window->statusText(), usual);

    ShownMenu menu;
    answerNextMenu(QStringLiteral("PlayAction"), menu);
    QTest::keyClick(rows, Qt::Key_Menu);
    ASSERT_TRUE(waitFor([&] { return w.player->isPlaying(); }));
    EXPECT_EQ(menu.objectName, "FindMenu");
    EXPECT_EQ(menu.enabled, (QStringList{"ShowInTreeAction", "RipSelectedAction", "RipSelectedToAction", "InspectAction",
                                         "", "PlayAction", "", "ThumbnailsAction"}));
    menu = {};
    answerNextMenu(QStringLiteral("StopAction"), menu);
    QTest::keyClick(rows, Qt::Key_Menu);
    ASSERT_TRUE(waitFor([&] { return !w.player->isPlaying(); }));
    EXPECT_EQ(menu.enabled,
              (QStringList{"ShowInTreeAction", "RipSelectedAction", "RipSelectedToAction", "InspectAction", "",
                           "PlayAction", "StopAction", "", "ThumbnailsAction"}));
    EXPECT_EQ(w.window->statusText(), usual);

    QTest::keyClick(rows, Qt::Key_Space);
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return w.window->selectedRow() == Step; }));
    EXPECT_TRUE(w.player->isPlaying()) << "the result shown in the tree is the one that plays";
    selectRow(*w.window, Beep);
    EXPECT_FALSE(w.player->isPlaying());
}

void windowWithoutOutput()
{
    SoundWindow w;
    ASSERT_NO_FATAL_FAILURE(w.open());
    selectRow(*w.window, Step);
    w.c.list->setFocus();
    for (int press = 0; press < 2; ++press) {
        w.press(Qt::Key_Space);
        EXPECT_FALSE(w.player->isPlaying());
        EXPECT_EQ(w.window->statusText(), "No sound output is available");
        EXPECT_FALSE(w.messageBoxShown());
    }
}

// The inspector's sound pane plays, seeks while playing, pauses where it
// is and goes on from there, and loops a short sound until looping stops.
void paneSeeksPausesAndLoops()
{
    TempDir dir;
    SoundArchive archive = soundArchive(dir, {{"step", "WAV", soxSound(dir, "-r 44100 -c 2", "5 sine 440")},
                                              {"beep", "WAV", soxSound(dir, "-r 22050 -c 1 -b 16", "0.3 sine 660")}});
    QWidget window;
    auto *pane = new SoundPane(&window);
    pane->waveform()->setFixedWidth(501);
    window.resize(700, 300);
    ASSERT_TRUE(showActive(&window));
    pane->showEntry({archive.opened, archive.entries["step"], QStringLiteral("sounds/step.WAV"), {}});
    ASSERT_TRUE(waitFor([&] { return !pane->isMeasuring(); }));
    ASSERT_EQ(pane->positionText(), "0:00.0 / 0:05.0");

    QTest::keyClick(pane->waveform(), Qt::Key_Space);
    ASSERT_TRUE(pane->isPlaying()) << pane->statusText().toStdString();
    // A click at 300 of 500: three seconds in, and on from there.
    QTest::mouseClick(pane->waveform(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_TRUE(pane->isPlaying());
    EXPECT_EQ(pane->positionMs(), 3000);
    qint64 lowest = 5000;
    EXPECT_TRUE(waitFor([&] {
        lowest = std::min(lowest, pane->positionMs());
        return pane->positionMs() >= 3300;
    }, 10000));
    EXPECT_GE(lowest, 3000) << "nothing from before the click plays";

    // Space pauses where it is; again, it goes on from there.
    QTest::keyClick(pane->waveform(), Qt::Key_Space);
    EXPECT_FALSE(pane->isPlaying());
    const qint64 paused = pane->positionMs();
    EXPECT_GE(paused, 3300);
    QTest::keyClick(pane->waveform(), Qt::Key_Space);
    EXPECT_TRUE(pane->isPlaying());
    lowest = 5000;
    EXPECT_TRUE(waitFor([&] {
        lowest = std::min(lowest, pane->positionMs());
        return pane->positionMs() >= paused + 200;
    }, 10000));
    EXPECT_GE(lowest, paused - 1) << "a millisecond goes in rounding through the output's frames";

    // Looped, a third of a second plays on past its end, coming round again.
    pane->showEntry({archive.opened, archive.entries["beep"], QStringLiteral("sounds/beep.WAV"), {}});
    ASSERT_TRUE(waitFor([&] { return !pane->isMeasuring(); }));
    EXPECT_FALSE(pane->isPlaying()) << "another sound stops the one before";
    pane->setLooping(true);
    pane->togglePlaying();
    int rounds = 0;
    qint64 last = 0;
    EXPECT_TRUE(waitFor([&] {
        if (pane->positionMs() < last)
            ++rounds;
        last = pane->positionMs();
        return rounds >= 2 || !pane->isPlaying();
    }, 10000));
    EXPECT_TRUE(pane->isPlaying());
    EXPECT_GE(rounds, 2);
    // Unlooped, it ends at its end, ready to start again.
    pane->setLooping(false);
    EXPECT_TRUE(waitFor([&] { return !pane->isPlaying(); }, 10000));
    EXPECT_EQ(pane->positionMs(), 0);
    EXPECT_EQ(pane->statusText(), "22,050 frames a second, 1 channel, 16-bit PCM");
}

const std::map<std::string, std::function<void()>> &childCases()
{
    static const std::map<std::string, std::function<void()>> cases{
        {"PcmToneToTheEnd", [] { playsTone({"-r 44100 -c 2", 440, "1", "0:01.0", "0:00.8"}); }},
        // Other pitches, so that no earlier tone can pass for this one.
        {"ImaAdpcmToneToTheEnd", [] { playsTone({"-r 22050 -c 1 -e ima-adpcm", 660, "1", "0:01.0", "0:00.8"}); }},
        // Shorter than what the output holds before it starts playing.
        {"ToneShorterThanTheOutputBuffer", [] { playsTone({"-r 48000 -c 2", 880, "0.1", "0:00.1", "0:00.0"}); }},
        {"BadBlockMidwayEndsIt", badBlockMidway},
        {"NoOutput", noOutput},
        {"LongSoundNeverStallsTheEventLoop", longSoundNeverStalls},
        {"ListKeysPlayAndStop", listKeysPlayAndStop},
        {"ListMenuOffersPlayAndStop", listMenuPlaysAndStops},
        {"FindResultsPlayWithSpace", findResultsPlayAndStop},
        {"WindowNoOutput", windowWithoutOutput},
        {"PaneSeeksPausesAndLoops", paneSeeksPausesAndLoops},
    };
    return cases;
}

class ChildCase : public testing::Test {
public:
    void TestBody() override
    {
        const std::string name = qEnvironmentVariable(ChildCaseVariable).toStdString();
        const auto found = childCases().find(name);
        ASSERT_NE(found, childCases().end()) << "no child case " << name;
        found->second();
    }
};

// Registered only in a child, which runs it alone.
[[maybe_unused]] const bool childRegistered = [] {
    if (!qEnvironmentVariableIsSet(ChildCaseVariable))
        return false;
    testing::RegisterTest("SoundPlayerChild", "Run", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test * { return new ChildCase; });
    return true;
}();

// ---- Tests in this process ----

// Runs each case in a child of its own, under a server of its own.
class SoundPlayerLive : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        server.emplace(dir);
        if (!server->isRunning())
            GTEST_SKIP() << "No PulseAudio server could be started here: " << server->problem().toStdString();
    }

    TempDir dir;
    std::optional<SoundServer> server;
};

TEST_P(SoundPlayerLive, InAChild)
{
    expectChildPasses(GetParam(), server->clientEnvironment());
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundPlayerLive,
                         testing::Values("PcmToneToTheEnd", "ImaAdpcmToneToTheEnd", "ToneShorterThanTheOutputBuffer",
                                         "LongSoundNeverStallsTheEventLoop", "BadBlockMidwayEndsIt", "ListKeysPlayAndStop",
                                         "ListMenuOffersPlayAndStop", "FindResultsPlayWithSpace",
                                         "PaneSeeksPausesAndLoops"),
                         [](const testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// A server that is not there.
QProcessEnvironment noServerEnvironment(const TempDir &dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + QString::fromStdString(dir.file("none")));
    environment.insert(QStringLiteral("PULSE_COOKIE"), QString::fromStdString(dir.file("cookie")));
    return environment;
}

TEST(SoundPlayer, NoServerIsNoOutput)
{
    TempDir dir;
    expectChildPasses("NoOutput", noServerEnvironment(dir));
}

TEST(SoundPlayer, NoServerIsToldInTheStatusLineWithoutAnErrorBox)
{
    TempDir dir;
    expectChildPasses("WindowNoOutput", noServerEnvironment(dir));
}

// Entries that are no sounds are told before any output is looked for.
TEST(SoundPlayer, WindowTellsWhatIsNoSound)
{
    SoundWindow w;
    ASSERT_NO_FATAL_FAILURE(w.open());
    for (const auto &[row, key] : {std::pair{Door, Qt::Key_Space}, std::pair{Sky, Qt::Key_Return}}) {
        selectRow(*w.window, row);
        w.press(key);
        EXPECT_EQ(w.window->statusText(), "Not a sound the program can play: it does not begin with a RIFF WAVE header");
        EXPECT_FALSE(w.player->isPlaying());
        // Nor does the menu offer to play it.
        EXPECT_EQ(readMenu([&] { rightClick(w.c.list, w.c.listModel->index(row, 0)); }, QString()),
                  (QStringList{"Rip It!", "Save Picture as PNG...", "Inspect"}));
    }
    EXPECT_FALSE(w.messageBoxShown());

    // With no row selected, Space selects the current one, as before.
    selectRow(*w.window, -1);
    w.c.list->selectionModel()->setCurrentIndex(w.c.listModel->index(Beep, 0), QItemSelectionModel::NoUpdate);
    const QString before = w.window->statusText();
    w.press(Qt::Key_Space);
    EXPECT_EQ(w.window->selectedRow(), Beep);
    EXPECT_FALSE(w.player->isPlaying());
    EXPECT_EQ(w.window->statusText(), before);
}

// What cannot be played is told before any output is looked for, so this
// needs no server.
TEST(SoundPlayer, NotASoundIsToldWithItsReason)
{
    TempDir dir;
    const std::string noChannels = wavbuilder::sound({wav::FormatPcm, 0, 22050, 2, 16, ""}, std::string(100, '\0'));
    const std::string adpcmCut = wavbuilder::sound({wav::FormatImaAdpcm, 1, 22050, 0, 4, wavbuilder::imaExtra(0)}, "");
    SoundArchive archive = soundArchive(dir, {{"door", "WAV", std::string("RIFF\x04\0\0\0WAVX", 12)},
                                              {"sky", "DTX", std::string(64, 'x')},
                                              {"empty", "WAV", ""},
                                              {"mono", "WAV", noChannels},
                                              {"block", "WAV", adpcmCut}});
    const struct {
        const char *name;
        std::string reason;
    } cases[] = {
        {"door", "it does not begin with a RIFF WAVE header"},
        {"sky", "it does not begin with a RIFF WAVE header"},
        {"empty", "it does not begin with a RIFF WAVE header"},
        // The decoder's own words, whatever they are.
        {"mono", errorOf([&] { SoundDecoder::fromBytes(noChannels); })},
        {"block", errorOf([&] { SoundDecoder::fromBytes(adpcmCut); })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SoundPlayer player;
        QSignalSpy stopped(&player, &SoundPlayer::stopped);
        player.play(archive.opened, archive.entries[c.name]);
        EXPECT_FALSE(player.isPlaying());
        ASSERT_EQ(stopped.count(), 1);
        EXPECT_EQ(stopped.first().first().toString().toStdString(),
                  "Not a sound the program can play: " + c.reason);
    }
}

TEST(SoundPlayer, PlayingTextTellsTenthsAndMinutes)
{
    const struct {
        qint64 position, duration;
        const char *text;
    } cases[] = {
        {0, 2500, "Playing step.WAV 0:00.0 / 0:02.5"},
        {1299, 2500, "Playing step.WAV 0:01.2 / 0:02.5"},     // whole tenths
        {2600, 2549, "Playing step.WAV 0:02.5 / 0:02.5"},     // never past the end
        {61050, 3723999, "Playing step.WAV 1:01.0 / 62:03.9"}, // minutes go on past the hour
    };
    for (const auto &c : cases)
        EXPECT_EQ(SoundPlayer::playingText(QStringLiteral("step.WAV"), c.position, c.duration).toStdString(), c.text);
}

} // namespace
