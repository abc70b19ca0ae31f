// The inspector's sound pane, in a window of the test's own, without a
// sound output: the waveform measured on a worker thread, seeking by a
// click and by the keys, looping, and sounds that cannot be played. Its
// playing is tried in test_soundplayer.cpp, under a sound server.

#include "archive/directorytree.h"
#include "sound/wavformat.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "tools/rezwriter.h"
#include "tools/wavbuilder.h"
#include "ui/soundpane.h"
#include "ui/soundplayer.h"
#include "ui/waveformview.h"

#include <QCheckBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace quarn;
using namespace quarn::test;
using namespace quarn::wavbuilder;
using rezwriter::DirLayout;

namespace {

// Two seconds at 8000 frames a second: silence, but for a loud first half
// of the second second.
std::vector<std::int16_t> twoSeconds()
{
    // 16000 frames at 8000 a second are the two seconds, and whatever the loop below does not
    // touch stays at zero.
    std::vector<std::int16_t> samples(16000, 0);
    // Frames 8000 to 11999 run from 1.0 to 1.5 seconds. The sign flips from frame to frame, so any
    // stretch of two or more loud frames holds both extremes, -30000 and 30000.
    for (int i = 8000; i < 12000; ++i)
        samples[std::size_t(i)] = std::int16_t(i % 2 ? 30000 : -30000);
    return samples;
}

// The archive the tests take their sounds from, written to a temporary folder and opened again.
// `dir` is declared first and so destroyed last, after this struct has let go of the archive that
// was read from it.
struct Sounds {
    TempDir dir;
    ArchivePtr archive;
    std::map<std::string, EntryRecord> entries;

    Sounds()
    {
        // One channel of 16 bits makes 2 bytes a frame, so the 4000 samples are 8000 bytes, far
        // fewer than the data chunk's size field says.
        const std::string claiming = riff(chunk("fmt ", formatBody({wav::FormatPcm, 1, 8000, 2, 16, ""}))
                                          + chunkClaiming("data", 0xFFFFFFF0u, pcm16Data(std::vector<std::int16_t>(4000, 5))));
        // The length 12 is given for "door" because its bytes hold zeros: without it the string
        // would end after the fifth byte. Its last letter makes it WAVX, not WAVE.
        const std::vector<rezwriter::FileLayout> files{
            {"two", "WAV", pcm16Sound(1, 8000, twoSeconds())},
            {"claiming", "WAV", claiming},
            {"door", "WAV", std::string("RIFF\x04\0\0\0WAVX", 12)},
        };
        // The nameless root holds one directory, "sounds", which is why child(0) below finds the
        // entries.
        const std::string path = dir.write("sounds.rez", rezwriter::buildArchive(DirLayout{"", {}, {{"sounds", files, {}}}}));
        archive = openArchive(path).archive;
        for (const EntryRecord &entry : archive->tree().root().child(0)->entries())
            entries[std::string(entry.name.view())] = entry;
    }

    // An unknown name throws from at() instead of quietly adding an empty entry. The path is built
    // from the bare name, such as "sounds/two", without the type.
    InspectedEntry operator[](const std::string &name) const
    {
        return {archive, entries.at(name), QStringLiteral("sounds/") + QString::fromStdString(name), {}};
    }
};

struct PaneWindow {
    QWidget window;
    // Made without a parent; adding it to the window's layout hands it to `window`, which deletes
    // it, so nothing here may.
    SoundPane *pane = new SoundPane;

    PaneWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(pane);
        // 501 pixels across: a click at x stands at x / 500 of the sound.
        pane->waveform()->setFixedWidth(501);
        window.resize(700, 300);
        // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot
        // stand in a constructor.
        EXPECT_TRUE(showActive(&window));
    }

    // Measuring goes on after showEntry returns, so the result has to be asserted before the
    // waveform is read. It tells only that measuring is over, not that the sound can be played:
    // "door" gives true as well.
    bool show(const InspectedEntry &entry)
    {
        pane->showEntry(entry);
        return waitFor([this] { return !pane->isMeasuring(); });
    }
};

} // namespace

TEST(SoundPane, MeasuresTheWaveformAndTellsTheSound)
{
    Sounds sounds;
    PaneWindow w;
    ASSERT_TRUE(w.show(sounds["two"]));
    EXPECT_EQ(w.pane->statusText(), "8,000 frames a second, 1 channel, 16-bit PCM");
    EXPECT_EQ(w.pane->positionText(), "0:00.0 / 0:02.0");
    const Waveform *waveform = w.pane->waveform()->waveform();
    ASSERT_NE(waveform, nullptr);
    // Across 500 columns, the loud quarter is columns 250 to 374.
    const std::vector<Waveform::Peak> columns = waveform->columns(500);
    // A column covers 16000 / 500 = 32 frames. Column 249 ends at frame 7999 and column 250 starts
    // at 8000; column 374 ends at 11999 and column 375 starts at 12000. The four checks thus pin
    // both edges of the loud part, and a shift of one column fails.
    EXPECT_EQ(columns[249], (Waveform::Peak{0, 0}));
    EXPECT_EQ(columns[250], (Waveform::Peak{-30000, 30000}));
    EXPECT_EQ(columns[374], (Waveform::Peak{-30000, 30000}));
    EXPECT_EQ(columns[375], (Waveform::Peak{0, 0}));
}

TEST(SoundPane, AClickAndTheArrowKeysSeek)
{
    Sounds sounds;
    PaneWindow w;
    ASSERT_TRUE(w.show(sounds["two"]));
    WaveformView *view = w.pane->waveform();
    // The steps build on each other, so their order matters: each starts where the one before left
    // the position. A pixel is 2000 / 500 = 4 ms, so a click at 100 gives 400. An arrow key moves
    // 1000 ms: 400 goes to 1400, then 2400 is held at 2000.
    const struct {
        const char *name;
        std::function<void()> act;
        qint64 ms;
        const char *text;
    } steps[] = {
        {"a click at 100 of 500", [&] { QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 20)); }, 400, "0:00.4 / 0:02.0"},
        {"Right", [&] { QTest::keyClick(view, Qt::Key_Right); }, 1400, "0:01.4 / 0:02.0"},
        {"Right past the end", [&] { QTest::keyClick(view, Qt::Key_Right); }, 2000, "0:02.0 / 0:02.0"},
        {"Left", [&] { QTest::keyClick(view, Qt::Key_Left); }, 1000, "0:01.0 / 0:02.0"},
        {"Left twice, held at the start", [&] { QTest::keyClick(view, Qt::Key_Left); QTest::keyClick(view, Qt::Key_Left); }, 0, "0:00.0 / 0:02.0"},
        {"a click at the far right", [&] { QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(500, 20)); }, 2000, "0:02.0 / 0:02.0"},
        {"a drag from 50 to 375", [&] {
             // The release decides where the drag ends: 375 * 4 = 1500 ms, while the press alone
             // would give 200 and the move 800.
             QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 20));
             QTest::mouseMove(view, QPoint(200, 20));
             QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(375, 20));
         }, 1500, "0:01.5 / 0:02.0"},
    };
    for (const auto &step : steps) {
        step.act();
        // The pane, the view and the text each tell the position, and all three must agree after
        // each step.
        EXPECT_EQ(w.pane->positionMs(), step.ms) << step.name;
        EXPECT_EQ(view->value(), step.ms) << step.name;
        EXPECT_EQ(w.pane->positionText().toStdString(), step.text) << step.name;
    }
}

TEST(SoundPane, LoopIsTheCheckBoxAndThePlayers)
{
    Sounds sounds;
    PaneWindow w;
    ASSERT_TRUE(w.show(sounds["two"]));
    auto *loop = w.pane->findChild<QCheckBox *>(QStringLiteral("LoopBox"));
    auto *player = w.pane->findChild<SoundPlayer *>();
    ASSERT_NE(player, nullptr);
    // Checked before the click, so that the click is shown to change it.
    EXPECT_FALSE(player->isLooping());
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_TRUE(loop->isChecked());
    EXPECT_TRUE(player->isLooping());
    // The other direction: set from code, the pane has to bring both the check box and the player
    // along.
    w.pane->setLooping(false);
    EXPECT_FALSE(loop->isChecked());
    EXPECT_FALSE(player->isLooping());
}

TEST(SoundPane, WhatCannotBePlayedIsToldAndWhatClaimsTooMuchIsBounded)
{
    Sounds sounds;
    PaneWindow w;
    ASSERT_TRUE(w.show(sounds["door"]));
    EXPECT_EQ(w.pane->statusText(), "Not a sound the program can play: it does not begin with a RIFF WAVE header");
    EXPECT_FALSE(w.pane->findChild<QWidget *>(QStringLiteral("PlayButton"))->isEnabled());
    EXPECT_EQ(w.pane->waveform()->waveform(), nullptr);

    // 4 GiB claimed, half a second there.
    ASSERT_TRUE(w.show(sounds["claiming"]));
    // The length comes from the bytes present: 8000 bytes at 2 a frame are 4000 frames, and 4000 /
    // 8000 is 0.5 seconds. The same pane showed "door" just before, so this also tries a good
    // sound after a refused one.
    EXPECT_EQ(w.pane->positionText(), "0:00.0 / 0:00.5");
    ASSERT_NE(w.pane->waveform()->waveform(), nullptr);
    EXPECT_EQ(w.pane->waveform()->waveform()->frameCount, 4000);
}

TEST(SoundPane, EveryControlHasARoleAndAName)
{
    Sounds sounds;
    PaneWindow w;
    ASSERT_TRUE(w.show(sounds["two"]));
    std::map<QString, AccessibleControl> found;
    const std::vector<AccessibleControl> controls = reachableControls(w.pane);
    // The parentheses matter: with braces, std::vector would deduce a list of two iterators
    // instead of copying the range.
    for (const AccessibleControl &control : std::vector(controls.begin() + 1, controls.end())) { // not the pane
        EXPECT_FALSE(control.name.isEmpty()) << control.path.toStdString();
        // Controls without an object or an object name still had their accessible name checked
        // above; they are only left out of the lookup. If two share an object name, emplace keeps
        // the first.
        if (control.object && !control.object->objectName().isEmpty())
            found.emplace(control.object->objectName(), control);
    }
    const struct {
        const char *objectName;
        QAccessible::Role role;
        const char *name;
    } expected[] = {
        {"Waveform", QAccessible::Slider, "Waveform"},
        {"PlayButton", QAccessible::Button, "Play"},
        {"LoopBox", QAccessible::CheckBox, "Loop"},
        {"SoundTime", QAccessible::StaticText, "Position"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.objectName);
        // Asserted first, because at() below would throw for a missing control and hide which one
        // it was.
        ASSERT_TRUE(found.contains(QLatin1String(e.objectName)));
        EXPECT_EQ(found.at(QLatin1String(e.objectName)).role, e.role);
        EXPECT_EQ(found.at(QLatin1String(e.objectName)).name.toStdString(), e.name);
    }
    // The slider's value is the position a reader of the screen hears.
    QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(w.pane->waveform());
    ASSERT_NE(slider->valueInterface(), nullptr);
    // The slider counts in milliseconds: 16000 frames at 8000 a second are 2000.
    EXPECT_EQ(slider->valueInterface()->maximumValue().toInt(), 2000);
    EXPECT_EQ(slider->text(QAccessible::Description), "0:00.0 / 0:02.0");
}
