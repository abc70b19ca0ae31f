// Versions... over a stack, and Compare of two versions side by side.

#include "tests/gui/findtestsupport.h"
#include "tools/wavbuilder.h"

#include "ui/comparewindow.h"
#include "ui/soundcompare.h"
#include "ui/soundpane.h"
#include "ui/waveformview.h"
#include "ui/hexcompare.h"
#include "ui/hexview.h"
#include "ui/picturecompare.h"
#include "ui/textcompare.h"
#include "ui/versionswindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <array>
#include <fstream>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Stacks three archives that hold versions of the same files, then checks how the Versions window
// lists them and how its Compare window shows two side by side. The fixture builds the stack,
// rowsOf fills the list and waits for the bytes to be compared, and compare goes on from there to
// press the button and wait for the second window. Both windows finish their work while the event
// loop runs, so the helpers wait on isComparing before they read a result. The expected summaries,
// ranges and pixels follow from the bytes written in SetUp and must change with them.
std::string texture(std::uint32_t colour3, const std::string &indices)
{
    // Zeroed first, so index 0 and the indices not set below are black in both versions and never
    // count as a palette difference.
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF0000;
    palette[3] = colour3;
    return rezwriter::makeDtx(2, 2, palette, indices);
}

// A base, a patch and a mod in load order. The door: the patch's the same
// bytes as the base's, the mod's others of another size. The sky: two
// textures, a pixel and a colour apart. The notes: two texts. The map:
// two binaries.
class VersionsTest : public FindWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the lines below and the tests use its helpers and its
        // directory.
        FindWindowTest::SetUp();
        // The binary strings carry their length because they hold a zero byte: without the 4,
        // "\x00\x01\x02\x03" would end at once and give an empty file.
        const auto base = open(DirLayout{"", {{"notes", "TXT", "one\ntwo\nthree\n"}, {"map", "DAT", std::string("\x00\x01\x02\x03", 4)},
                                              {"bell", "WAV", wavbuilder::sound({}, std::string(4000, '\x10'))}},
                                         {DirLayout{"sounds", {{"door", "WAV", "d0 d0"}}, {}},
                                          DirLayout{"textures", {{"sky", "DTX", texture(0x00FF00, std::string("\x01\x01\x03\x00", 4))}}, {}}}},
                               "base.rez");
        // Folder, name and type are in another case here, so the door has three versions only if
        // paths are matched without regard to case.
        const auto patch = open(DirLayout{"", {}, {DirLayout{"Sounds", {{"DOOR", "wav", "d0 d0"}}, {}}}}, "patch.rez");
        // Against the base, the map differs at offset 1 and has one byte more at offset 4, and the
        // bell differs in its last 2000 sample bytes alone. Each sky pixel is an index, so a pixel
        // can change through its index or through the colour behind it.
        const auto mod = open(DirLayout{"", {{"notes", "TXT", "one\n2\nthree\nfour\n"}, {"map", "DAT", std::string("\x00\xFF\x02\x03\x04", 5)},
                                             {"bell", "WAV", wavbuilder::sound({}, std::string(2000, '\x10') + std::string(2000, '\x40'))}},
                                        {DirLayout{"sounds", {{"door", "WAV", "d2"}}, {}},
                                         DirLayout{"textures", {{"sky", "DTX", texture(0x0000FF, std::string("\x01\x03\x03\x00", 4))}}, {}}}},
                              "mod.rez");
        // The order of this vector is the load order, and the rows the tests expect follow it.
        stack = std::make_shared<const ArchiveStack>(std::vector<std::shared_ptr<const OpenArchive>>{base, patch, mod});
        versions = std::make_unique<VersionsWindow>();
    }

    EntryRecord file(const char *name, const char *tag)
    {
        // Name and type are all a versioned path needs from the entry here; the other fields keep
        // their defaults.
        EntryRecord entry;
        entry.name = name;
        entry.typeTag = tag;
        return entry;
    }

    // The rows as "archive size position bytes", one a line, once compared.
    std::string rowsOf(const char *folder, const char *name, const char *tag)
    {
        versions->showVersions(stack, VersionedPath{folder, file(name, tag)});
        // The Bytes column depends on the comparison, so the rows are read once it is done. A
        // timeout returns a text no row can equal, which makes the failing expectation explain
        // itself.
        if (!waitFor([&] { return !versions->isComparing(); }))
            return "(still comparing)";
        std::string text;
        QTreeWidget *list = versions->list();
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < VersionsWindow::ColumnCount; ++column)
                cells << list->topLevelItem(row)->text(column);
            // An empty cell still gets its separator, which is why a first row, with nothing above
            // it to compare with, ends in a space.
            text += cells.join(' ').toStdString() + '\n';
        }
        return text;
    }

    CompareWindow *compare(const char *folder, const char *name, const char *tag)
    {
        // Called for its effect: it fills the list and waits, and the returned text is dropped.
        // The button is then pressed without choosing rows, which leaves no doubt about the pair
        // because the files the tests pass here have two versions each, the base's and the mod's.
        rowsOf(folder, name, tag);
        versions->findChild<QPushButton *>(QStringLiteral("CompareButton"))->click();
        CompareWindow *window = versions->compareWindow();
        // Null stands for both no window and a comparison that did not end in time, so callers
        // assert on it before they use the window.
        return window && waitFor([&] { return !window->isComparing(); }) ? window : nullptr;
    }

    std::shared_ptr<const ArchiveStack> stack;
    std::unique_ptr<VersionsWindow> versions;
};

} // namespace

TEST_F(VersionsTest, ListsEachVersionInLoadOrderAndWhetherItsBytesAreThoseAbove)
{
    // The folder is asked for in capitals although no archive spells it so; the title checked
    // below keeps the spelling of the request.
    const std::string door = rowsOf("SOUNDS/", "door", "WAV");
    EXPECT_EQ(door.substr(0, door.find('\n')), "base.rez 5 4,201 ") << door;
    QStringList bytes;
    QStringList archives;
    for (int row = 0; row < versions->list()->topLevelItemCount(); ++row) {
        archives << versions->list()->topLevelItem(row)->text(VersionsWindow::ArchiveColumn);
        bytes << versions->list()->topLevelItem(row)->text(VersionsWindow::BytesColumn);
    }
    EXPECT_EQ(archives, (QStringList{"base.rez", "patch.rez", "mod.rez"}));
    // Each version is held against the row above it, not against the base: the patch repeats "d0
    // d0", then the mod's "d2" differs from the patch.
    EXPECT_EQ(bytes, (QStringList{"", "Same as above", "Changed"}));
    EXPECT_EQ(versions->list()->topLevelItem(2)->text(VersionsWindow::SizeColumn), "2");
    EXPECT_TRUE(versions->list()->topLevelItem(0)->toolTip(0).contains(QString::fromStdString(dir.file("base.rez"))));
    EXPECT_EQ(versions->windowTitle(), "SOUNDS/door.WAV - Versions");
    EXPECT_EQ(versions->statusText(), "3 versions");

    // A changed archive is told as everywhere else.
    std::ofstream(dir.file("patch.rez"), std::ios::app) << "more";
    // The stream above was a temporary, closed at the end of its statement, so the added bytes are
    // in the file before this call looks at the archive.
    versions->showVersions(stack, VersionedPath{"sounds/", file("door", "WAV")});
    EXPECT_TRUE(waitFor([&] { return versions->statusText().toStdString() == ArchiveChangedText; }))
        << versions->statusText().toStdString();
}

TEST_F(VersionsTest, ComparesTwoTexturesByTheirPixelsAndPalette)
{
    CompareWindow *window = compare("textures/", "sky", "DTX");
    ASSERT_TRUE(window);
    ASSERT_EQ(window->shownPage(), window->pictures()) << window->noticeText().toStdString();
    PictureCompare *pictures = window->pictures();
    // The indices are 1 1 3 0 against 1 3 3 0. The second pixel goes from red to blue by its
    // index, the third from green to blue because colour 3 itself changed, and the other two stay
    // as they were.
    EXPECT_EQ(pictures->summary(), "2 of 4 pixels differ");
    ASSERT_EQ(pictures->palette()->count(), 1);
    EXPECT_EQ(pictures->palette()->item(0)->text(), QString::fromUtf8("3: #00ff00 \u2192 #0000ff"));

    // At 4x each pixel is a square of 16; Mark Changes paints the two that differ.
    pictures->zoom()->setCurrentText("4x");
    EXPECT_EQ(pictures->scale(), 4);
    QImage shown = pictures->shownAfter();
    EXPECT_EQ(shown.size(), QSize(8, 8));
    // x 5 and y 1 divided by 4 give pixel (1, 0), one of the two that differ. The marks are on
    // from the start, so it is magenta, while pixel (0, 0) keeps its red.
    EXPECT_EQ(shown.pixel(5, 1), qRgb(255, 0, 255));
    EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));
    // This click turns the marks off, and the same spot shows the blue it really has.
    pictures->markChanges()->click();
    shown = pictures->shownAfter();
    EXPECT_EQ(shown.pixel(5, 1), qRgb(0, 0, 255));
}

TEST_F(VersionsTest, ComparesTwoTextsLineByLineAndNextDifferenceGoesToEachChange)
{
    CompareWindow *window = compare("", "notes", "TXT");
    ASSERT_TRUE(window);
    ASSERT_EQ(window->shownPage(), window->texts()) << window->noticeText().toStdString();
    TextCompare *texts = window->texts();
    // The old text gets an empty line opposite "four", so that both sides have the same number of
    // lines and a row number means the same place in each.
    EXPECT_EQ(texts->before()->toPlainText(), "one\ntwo\nthree\n\n");
    EXPECT_EQ(texts->after()->toPlainText(), "one\n2\nthree\nfour\n");
    EXPECT_EQ(texts->summary(), "1 line removed, 2 added");
    // The changed second line is marked on both sides. The empty filler line is not marked, so the
    // old side has one mark and the new side two.
    EXPECT_EQ(texts->before()->extraSelections().size(), 1);
    EXPECT_EQ(texts->after()->extraSelections().size(), 2);

    auto *next = window->findChild<QPushButton *>(QStringLiteral("NextDifferenceButton"));
    ASSERT_TRUE(next && next->isEnabled());
    EXPECT_TRUE(next->toolTip().contains("F7"));
    next->click();
    // Rows count from 0: the first difference is "two" against "2" in row 1, the next is the added
    // "four" in row 3.
    EXPECT_EQ(texts->currentDifferenceRow(), 1);
    EXPECT_EQ(texts->after()->textCursor().blockNumber(), 1);
    QTest::keyClick(window, Qt::Key_F7);
    EXPECT_EQ(texts->currentDifferenceRow(), 3);
    EXPECT_EQ(texts->before()->textCursor().blockNumber(), 3);
}

TEST_F(VersionsTest, ComparesOtherBytesInHexWithTheRangesThatDiffer)
{
    CompareWindow *window = compare("", "map", "DAT");
    ASSERT_TRUE(window);
    ASSERT_EQ(window->shownPage(), window->bytes());
    HexCompare *bytes = window->bytes();
    QStringList ranges;
    for (int row = 0; row < bytes->ranges()->count(); ++row)
        ranges << bytes->ranges()->item(row)->text();
    // A byte that only the longer version has counts as a difference, so offset 4 is a range of
    // its own.
    EXPECT_EQ(ranges, (QStringList{"0x00000001, 1 byte", "0x00000004, 1 byte"}));
    window->findChild<QPushButton *>(QStringLiteral("NextDifferenceButton"))->click();
    EXPECT_EQ(bytes->before()->cursor(), 1);
    EXPECT_EQ(bytes->after()->cursor(), 1);
    window->findChild<QPushButton *>(QStringLiteral("NextDifferenceButton"))->click();
    // Past the old version's end: the new one alone selects it.
    EXPECT_EQ(bytes->after()->cursor(), 4);
    EXPECT_EQ(bytes->before()->cursor(), 1);
}

TEST_F(VersionsTest, ComparesTwoSoundsSideBySideEachWithItsWaveform)
{
    CompareWindow *window = compare("", "bell", "WAV");
    ASSERT_TRUE(window);
    ASSERT_EQ(window->shownPage(), window->sounds());
    SoundCompare *sounds = window->sounds();
    // The first 2000 sample bytes agree and the rest all differ, which makes one unbroken range.
    EXPECT_EQ(sounds->summary(), "Their bytes differ in 1 range.");
    // Each pane measures its sound on its own, apart from the window's comparison, so each is
    // waited for separately.
    for (SoundPane *side : {sounds->before(), sounds->after()})
        EXPECT_TRUE(waitFor([&] { return !side->isMeasuring() && side->waveform()->isEnabled(); }));
    // Sounds have no differences to step through, even when their bytes differ.
    EXPECT_FALSE(window->findChild<QPushButton *>(QStringLiteral("NextDifferenceButton"))->isEnabled());
}

TEST_F(VersionsTest, TheFindWindowsMenuOffersVersionsForAShadowedRowToo)
{
    window->setArchives(stack);
    auto *shadowed = window->findChild<QAction *>(QStringLiteral("ShowShadowedAction"));
    // Without this the search would not list the copies that a later archive hides, and the three
    // rows below would not be there.
    shadowed->setChecked(true);
    ASSERT_TRUE(find("door"));
    ASSERT_EQ(model->rowCount(), 3) << shown();
    auto *action = window->findChild<QAction *>(QStringLiteral("VersionsAction"));
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(action->text(), "Versions...");
    QSignalSpy asked(window.get(), &FindWindow::versionsRequested);
    // The first and last rows come from different archives, yet both must lead to the same three
    // versions.
    for (const int row : {0, 2}) {
        // Moves the current row without selecting it, since currentPath and the menu are to go by
        // the current row.
        rows->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
        const std::optional<VersionedPath> path = window->currentPath();
        ASSERT_TRUE(path) << row;
        EXPECT_EQ(path->versions(*stack).size(), 3u) << row;
        auto *menu = window->findChild<QMenu *>(QStringLiteral("FindMenu"));
        // Queued, so that the key arrives while waitFor runs the event loop. Pressed directly, it
        // could hold the test inside the menu's own loop until the menu closed.
        QMetaObject::invokeMethod(window.get(), [&] { QTest::keyClick(rows, Qt::Key_Menu); }, Qt::QueuedConnection);
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); })) << row;
        EXPECT_TRUE(menu->actions().contains(action));
        EXPECT_TRUE(action->isEnabled()) << row;
        // Left open, the menu would satisfy the next row's wait before its key had done anything.
        menu->hide();
    }
    // One archive alone has no versions to show.
    window->setArchives(stackOf(archive));
    EXPECT_FALSE(action->isVisible());
}

TEST_F(VersionsTest, EveryControlHasARoleAndAName)
{
    // One file for each of the picture, text and hex pages, so the controls of all three are
    // walked.
    for (const auto &[folder, name, tag] : {std::tuple{"textures/", "sky", "DTX"}, std::tuple{"", "notes", "TXT"},
                                             std::tuple{"", "map", "DAT"}}) {
        CompareWindow *window = compare(folder, name, tag);
        ASSERT_TRUE(window) << name;
        // The casts give both pointers one type, which a braced list in a range-for needs.
        for (QWidget *root : {static_cast<QWidget *>(versions.get()), static_cast<QWidget *>(window)})
            for (const AccessibleControl &control : reachableControls(root)) {
                EXPECT_NE(control.role, QAccessible::NoRole) << name << ": " << control.path.toStdString();
                EXPECT_FALSE(control.name.isEmpty()) << name << ": " << control.path.toStdString();
            }
    }
}
