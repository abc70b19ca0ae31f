/*
 * Checks ripping from the main window: a single file by button, key or list menu, and whole
 * directories by the tree's menu or a direct call. A test writes an archive into a temporary
 * folder, opens it, starts a rip, lets the event loop run until the rip ends, then compares the
 * files beside the archive and the status line. Copying runs on a worker thread, so its results
 * are waited for. Message boxes and menus wait for an answer while they show, so the answer is
 * arranged before the step that lets them appear. Two tests run the bulk ripper without a window.
 */
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/bulkripper.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// Gives each test a window with one open archive and its directory textures/walls listed: row 0 is
// brick01.DTX, row 1 is mortar.WAV. Nothing is selected by the fixture, so a test picks its row
// first.
class RipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirLayout walls{"walls", {{"brick01", "DTX", "brick bytes"}, {"mortar", "WAV", "mortar bytes"}}, {}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {}, {DirLayout{"textures", {}, {walls}}}}));
        // Where row 0 lands: the directories of the archive are mirrored beside it, and the file
        // is called name, dot, type tag.
        target = dir.file("textures/walls/brick01.DTX");
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)->child(0)));
    }

    // A key released in the list, as the window system reports it.
    void release(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false, quint32 keyCode = 0)
    {
        // keyCode goes in as the native scan code, which tells the key's place on the keyboard
        // whatever the layout prints on it. Its default of 0 names no place, so such an event is
        // judged by its key alone. The event goes straight to the list, with no key press before
        // it.
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, keyCode, 0, 0, QString(), autoRepeat);
        QApplication::sendEvent(c.list, &event);
    }

    // Whether the target was written since the last call.
    bool ripped()
    {
        // Wait first: the copy runs on a thread, and a look taken too early would miss the file.
        EXPECT_TRUE(ripEnded(*window));
        const bool there = fs::exists(target);
        // Removing the file makes the next call start clean. When nothing was ripped there is no
        // file, and fs::remove then just returns false.
        fs::remove(target);
        return there;
    }

    // First member, hence last destroyed: the window and whatever it still has open go before the
    // folder does.
    TempDir dir;
    std::string archive, target;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(RipTest, RipButtonExportsTheSelectedRow)
{
    selectRow(*window, 0);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    // Named at once; copied on a thread of its own.
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + target));
    // The status line is compared before and after this wait, because the end of a single rip must
    // not replace the text that names the file.
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(target), "brick bytes");
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + target));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RipTest, RipItAskedForWhileOneCopiesRipsEachInTurn)
{
    // Keys typed ahead, as the window's loop sees them: both are ripped, the
    // status line naming the last.
    selectRow(*window, 0);
    // No event loop runs between the two key releases, so the second one arrives before the window
    // can have handled the end of the first copy. It has to be kept for later, neither refused nor
    // dropped.
    release(Qt::Key_R, Qt::ControlModifier, false, 27);
    selectRow(*window, 1);
    release(Qt::Key_R, Qt::ControlModifier, false, 27);
    // One wait has to cover both copies; the second file is read right after it.
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(target), "brick bytes");
    EXPECT_EQ(readFile(dir.file("textures/walls/mortar.WAV")), "mortar bytes");
    EXPECT_EQ(window->statusText().toStdString(), "Exporting to " + dir.file("textures/walls/mortar.WAV"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Closes the window in the middle of one large copy. Unlike the bulk rips further down, a single
// file is in flight here, so a stop that waited for the end of the current file would show as a
// finished big.DAT.
TEST(RipItCloseTest, StopAndQuitDuringALargeRipItLeavesNoFile)
{
    TempDir dir;
    const std::string archive = dir.file("big.rez");
    // The size is 1 << 30, or 1,073,741,824 bytes, enough to keep the copy running until the
    // window is closed. The cast makes the shift 64 bits wide, like the size it yields. A sparse
    // file needs little real disk space for it.
    rezwriter::writeSparseArchive(archive, "big", "DAT", {}, std::int64_t(1) << 30);
    auto window = std::make_unique<MainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->openArchive(QString::fromStdString(archive));
    ASSERT_TRUE(listDirectory(*window, &window->archives()->tree().root()));
    selectRow(*window, 0);
    QTest::mouseClick(controlsOf(*window).ripButton, Qt::LeftButton);
    ASSERT_TRUE(window->isRipping());

    ShownBox asked;
    // Must come before close(), which shows the question and does not return until it is answered.
    clickInNextMessageBox(QStringLiteral("StopRipQuestion"), QStringLiteral("Stop and Quit"), asked);
    window->close();
    EXPECT_EQ(asked.text, "A rip is running. Stop it and quit?");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isRipping());
    window.reset();
    // The archive being the one path left proves that neither a partial target nor a temporary
    // file stayed behind. The window is destroyed first, so nothing of it can still be writing.
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{archive});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RipTest, NothingSelectedDoesNothing)
{
    // Row -1 clears the selection. The button and the key are both tried, as they reach the rip by
    // different ways.
    selectRow(*window, -1);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    release(Qt::Key_R, Qt::ControlModifier);
    // Looks for the top folder and not for the file: a rip that made its folders and then gave up
    // would be noticed too.
    EXPECT_FALSE(fs::exists(dir.file("textures")));

    selectRow(*window, 0);
    // Here a row was selected, but then the tree's selection is taken away, so the list no longer
    // stands for a directory and the button has nothing to rip.
    selectNode(*window, nullptr);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(dir.file("textures")));
    EXPECT_EQ(window->statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
}

TEST_F(RipTest, CtrlRReleasedInTheListExports)
{
    selectRow(*window, 0);
    // X11 and Wayland report the R key's place as key code 27 on every layout.
    constexpr quint32 RPlace = 27, PPlace = 33;
    // Together the rows pin down when a release counts. Ctrl must still be down, with Shift or Alt
    // making no difference. A key that says R counts wherever it sits, as on Dvorak at code 33. A
    // key that says a letter of another script, such as 0x41A, counts when it sits at code 27. A
    // key that says another Latin letter does not count, even at code 27.
    const struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 keyCode;
        bool exports;
    } cases[] = {
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, RPlace, true},
        {"Ctrl+Shift+R", Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, RPlace, true},
        {"Ctrl+Alt+R", Qt::Key_R, Qt::ControlModifier | Qt::AltModifier, RPlace, true},
        {"R alone, or Ctrl released first", Qt::Key_R, Qt::NoModifier, RPlace, false},
        {"Shift+R", Qt::Key_R, Qt::ShiftModifier, RPlace, false},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, 28, false},
        {"Ctrl+R on a Cyrillic layout (the key says K)", 0x41A, Qt::ControlModifier, RPlace, true},
        {"Ctrl+R on a Greek layout (the key says rho)", 0x3A1, Qt::ControlModifier, RPlace, true},
        {"Ctrl+R on Dvorak (R sits where P is on QWERTY)", Qt::Key_R, Qt::ControlModifier, PPlace, true},
        {"Ctrl+P on Dvorak, at R's QWERTY place", Qt::Key_P, Qt::ControlModifier, RPlace, false},
    };
    // Inside the loop c is the table row and hides the fixture's controls of the same name;
    // release() still uses the controls. ripped() deletes the target, so a row cannot pass on the
    // file of the row before.
    for (const auto &c : cases) {
        release(c.key, c.modifiers, false, c.keyCode);
        EXPECT_EQ(ripped(), c.exports) << c.name;
    }
}

TEST_F(RipTest, HoldingCtrlRExportsOnceOnTheRealRelease)
{
    selectRow(*window, 0);
    // While a key is held, Qt sends repeated releases marked as auto-repeat. Three of them must
    // export nothing; the unmarked one that follows is the real release.
    for (int i = 0; i < 3; ++i)
        release(Qt::Key_R, Qt::ControlModifier, true);
    EXPECT_FALSE(ripped());
    release(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(ripped());
}

TEST_F(RipTest, ErrorsReachTheErrorReport)
{
    selectRow(*window, 1);
    // The window opened the archive before this, so the error arises when the rip is asked for and
    // not when opening.
    fs::remove(archive);
    ShownBox shown;
    // Arranged before the click, because the report appears during it: the text is compared
    // straight afterwards, with no wait between.
    dismissNextMessageBox(shown);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(shown.text, "The archive has changed on disk since it was opened. Open it again.");
    // Even the folders must not be made, so the archive is checked before anything is created on
    // disk.
    EXPECT_FALSE(fs::exists(dir.file("textures")));
    EXPECT_EQ(window->statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RipTest, CommandsCatchWhatTheyThrowAndShowTheErrorReport)
{
    // Each command is started here as Qt starts it, as a slot or an event
    // handler, but with no application object around it to catch what
    // leaves it: nothing may.
    selectRow(*window, 0);
    ShownMenu menu; // shown once, so that its commands are enabled
    answerNextMenu({}, menu);
    rightClick(c.list, c.listModel->index(0, 0));
    ASSERT_TRUE(menu.enabled.contains("RipEntryAction"));
    // Gone only now, after the menu was shown and its commands enabled. From here on each command
    // in the table fails for this one reason.
    fs::remove(archive);
    QObject *asObject = window.get(); // handlers are public there
    // The drop event keeps just a pointer to this, so it has to live as long as the table that
    // uses it.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(archive))});
    const QString changed = QStringLiteral("The archive has changed on disk since it was opened. Open it again.");
    // Each row holds a command, the way to start it and the text its report must show. The dropped
    // archive has a text of its own, since it is opened by path and not checked against an archive
    // already open.
    const struct {
        const char *command;
        std::function<void()> start;
        QString text;
    } commands[] = {
        {"Rip It! button", [&] { c.ripButton->click(); }, changed},
        {"Rip It! in the list's menu", [&] { window->findChild<QAction *>(QStringLiteral("RipEntryAction"))->trigger(); },
         changed},
        {"Rip Whole Archive in the tree's menu",
         [&] { window->findChild<QAction *>(QStringLiteral("RipArchiveAction"))->trigger(); }, changed},
        {"Ctrl+R in the list",
         [&] {
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier, 27, 0, 0);
             static_cast<QObject *>(c.list)->event(&release);
         },
         changed},
        {"an archive dropped on the window",
         [&] {
             QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
             asObject->event(&drop);
         },
         QStringLiteral("File not found: %1.").arg(QString::fromStdString(archive))},
    };
    for (const auto &command : commands) {
        // A fresh record for each command, so that a report left from the one before cannot stand
        // in for one that did not come.
        ShownBox shown;
        dismissNextMessageBox(shown);
        // The command runs without QApplication::notify around it, so an exception it let out
        // would arrive here.
        EXPECT_NO_THROW(command.start()) << command.command;
        EXPECT_EQ(shown.objectName, "ErrorReport") << command.command;
        EXPECT_EQ(shown.text, command.text) << command.command;
        EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper") << command.command;
    }
    EXPECT_FALSE(fs::exists(dir.file("textures")));
    EXPECT_FALSE(window->isRipping());
    EXPECT_EQ(window->statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
}

// Makes the worker fail in its two early stages, planning and starting, and expects the reason in
// the summary. An exception that left the thread's function would end the whole program, so even
// one that is not a std::exception has to be caught there.
TEST(BulkRipperTest, WhateverTheWorkerThrowsReachesItsSummary)
{
    TempDir dir;
    const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {{"a", "DAT", "a"}}, {}}));
    const std::shared_ptr<const OpenArchive> opened = openArchive(archive).archive;
    // Points into the archive that opened holds, so it is valid as long as opened is. The planners
    // below capture it.
    const DirectoryTree *tree = &opened->tree();
    // A plain file where a folder is needed: nothing can be created below it, so the base folder
    // aFile + "/out" is bound to fail. The expected text is taken from running BulkExport on that
    // same folder directly, which spares the test from knowing the system's wording.
    const std::string aFile = dir.write("file", "not a folder");
    const struct {
        const char *what;
        BulkRipper::Planner planner;
        std::string baseFolder;
        std::string stoppedBy;
    } cases[] = {
        {"planning", [] () -> BulkPlan { throw std::length_error("the plan grew too long"); }, dir.path(),
         "the plan grew too long"},
        {"planning, with no std::exception", [] () -> BulkPlan { throw 42; }, dir.path(), "Unknown error"},
        {"starting: the base folder cannot be made", [&] { return BulkPlan(tree->root()); }, aFile + "/out",
         errorOf([&] { BulkExport(BulkPlan(tree->root()), opened, aFile + "/out").start(); })},
    };
    for (const auto &c : cases) {
        BulkRipper ripper(stackOf(opened), c.planner, c.baseFolder);
        std::optional<BulkExport::Summary> summary;
        // Connected before start(), or a worker that fails at once could finish unheard.
        QObject::connect(&ripper, &BulkRipper::ripFinished, [&](const BulkExport::Summary &s) { summary = s; });
        ripper.start();
        ASSERT_TRUE(waitFor([&] { return summary.has_value(); }, 10000)) << c.what;
        EXPECT_EQ(summary->stoppedBy, c.stoppedBy) << c.what;
        EXPECT_EQ(summary->ripped, 0) << c.what;
    }
    // The same two files as before the rips: no case left a folder or a file behind.
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{aFile, archive}));
}

TEST(BulkRipperTest, RipsAPreparedPlanAndTellsHowFarItCame)
{
    TempDir dir;
    const DirLayout layout{"", {{"readme", "", "hello"}}, {DirLayout{"sounds", {{"door", "WAV", "door"}, {"bell", "WAV", "ding"}}, {}}}};
    const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(layout));
    const std::shared_ptr<const OpenArchive> opened = openArchive(archive).archive;
    const DirectoryTree *tree = &opened->tree();
    // A hand-picked set, as a search would choose.
    BulkPlan plan(tree->root());
    // Files are chosen by their path in the archive, with the type tag after a dot. An entry
    // without a tag keeps the dot, hence "readme.". The file bell.WAV is left out to show that its
    // folder does not bring it along.
    plan.select({"sounds/door.WAV", "readme."});
    BulkRipper ripper(stackOf(opened), std::move(plan), dir.file("out"));
    std::vector<BulkExport::Progress> told;
    std::optional<BulkExport::Summary> summary;
    QObject::connect(&ripper, &BulkRipper::progressed,
                     [&](const BulkExport::Progress &progress, const QString &) { told.push_back(progress); });
    QObject::connect(&ripper, &BulkRipper::ripFinished, [&](const BulkExport::Summary &s) { summary = s; });
    ripper.start();
    ASSERT_TRUE(waitFor([&] { return summary.has_value(); }, 10000));
    EXPECT_EQ(summary->ripped, 2);
    EXPECT_EQ(summary->rippedBytes, 9);
    EXPECT_TRUE(summary->stoppedBy.empty()) << summary->stoppedBy;
    ASSERT_FALSE(told.empty());
    // The first report carries the totals of the chosen files, not of the archive: 2 files and 4 +
    // 5 = 9 bytes.
    EXPECT_EQ(told.front().filesTotal, 2);
    EXPECT_EQ(told.front().bytesTotal, 9);
    EXPECT_EQ(readFile(dir.file("out/sounds/door.WAV")), "door");
    EXPECT_EQ(readFile(dir.file("out/readme.")), "hello");
    EXPECT_FALSE(fs::exists(dir.file("out/sounds/bell.WAV")));
}

namespace {

// Shows a window with no archive open, so that a test can look at that state or open an archive of
// its own. The archive written here has 5 files of 18 bytes together: hello 5, sky 3, brick 5, m 1
// and door 4. Of these, textures holds 3 files with 9 bytes. The status texts expected below rest
// on these numbers.
class BulkRipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const DirLayout layout{"",
                               {{"readme", "", "hello"}},
                               {DirLayout{"textures",
                                          {{"sky", "DTX", "sky"}},
                                          {DirLayout{"walls", {{"brick01", "DTX", "brick"}, {"mortar", "WAV", "m"}}, {}}}},
                                DirLayout{"sounds", {{"door", "WAV", "door"}}, {}}}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(layout));
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
    }

    // Enough files that a rip of them is still running when the test acts
    // on it: a file takes some microseconds, so a whole rip lasts seconds.
    static DirLayout manyFiles(const std::string &name)
    {
        DirLayout many{name, {}, {}};
        // The content cycles through the alphabet: f0 is filled with 'a', f25 with 'z' and f26
        // with 'a' again.
        for (int i = 0; i < ManyFiles; ++i)
            many.files.push_back({"f" + std::to_string(i), "DAT", std::string(FileSize, static_cast<char>('a' + i % 26))});
        return many;
    }
    // Also spelled out as "100,000" in the label that the cancel test waits for, so the two must
    // change together.
    static constexpr int ManyFiles = 100000;
    static constexpr std::size_t FileSize = 16;

    // Every file below the test's folder but the archives is a whole ripped
    // file: nothing half written, no temporary left. Returns their count.
    int wholeRippedFiles() const
    {
        int ripped = 0;
        // The listing holds folders as well as files, so folders are skipped. This suits rips of
        // manyFiles() alone: a file with another kind of name fails the check on its name, which
        // is how a temporary one would be noticed.
        for (const std::string &path : filesUnder(dir.path())) {
            if (std::filesystem::is_directory(path) || path.ends_with(".rez"))
                continue;
            const std::string name = std::filesystem::path(path).filename().string();
            EXPECT_TRUE(name.starts_with("f") && name.ends_with(".DAT")) << name;
            EXPECT_EQ(std::filesystem::file_size(path), FileSize) << name;
            ++ripped;
        }
        return ripped;
    }

    // Walks down from the archive's root item, one row per level: {} is the root itself, {0} its
    // first directory and {0, 0} the first directory in that.
    QModelIndex indexOf(std::initializer_list<int> rows) const
    {
        QModelIndex index = c.tree->model()->index(0, 0);
        for (const int row : rows)
            index = c.tree->model()->index(row, 0, index);
        return index;
    }

    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(BulkRipTest, TreeMenuRipsADirectoryOrTheWholeArchive)
{
    // Before an archive is open there is nothing to rip.
    ShownMenu shown;
    answerNextMenu(QStringLiteral("RipArchiveAction"), shown);
    rightClick(c.tree, QModelIndex());
    EXPECT_EQ(shown.objectName, "TreeMenu");
    EXPECT_EQ(shown.disabled,
              QStringList({"RipDirectoryAction", "RipDirectoryToAction", "RipArchiveAction", "RipArchiveToAction",
                           "FindInArchiveAction", "FindInDirectoryAction", "CompareWithAction", "AddArchiveAction",
                           "RemoveArchiveAction", "ReloadAction"}));
    EXPECT_EQ(shown.enabled, QStringList({"", "", "", "KeysAndCommandsAction", "OpenRecentAction"}));

    openThroughDialog(*window, archive);
    // Opens the tree's branches, so that the directory clicked below has a visible row.
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);

    // The directory under the pointer, and everything below it.
    shown = {};
    answerNextMenu(QStringLiteral("RipDirectoryAction"), shown);
    // The click goes to textures, and the rip must take that directory with walls inside it, but
    // not its neighbour sounds.
    rightClick(c.tree, indexOf({0}));
    EXPECT_EQ(shown.enabled,
              QStringList({"RipDirectoryAction", "RipDirectoryToAction", "RipArchiveAction", "RipArchiveToAction", "",
                           "FindInArchiveAction", "FindInDirectoryAction", "CompareWithAction", "", "AddArchiveAction",
                           "ReloadAction", "", "KeysAndCommandsAction"}));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(filesUnder(dir.file("textures")),
              (std::vector<std::string>{dir.file("textures/sky.DTX"), dir.file("textures/walls"),
                                        dir.file("textures/walls/brick01.DTX"), dir.file("textures/walls/mortar.WAV")}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("sounds")));
    EXPECT_EQ(window->statusText(), QString::fromStdString("Ripped 3 files (9 bytes) into " + dir.path() + "/textures/"));

    // The whole archive, from the keyboard on the selected directory; the
    // files of the first rip are there, and replaced when told to.
    ShownBox question;
    // Arranged ahead, since the question comes up later, while the wait below runs the event loop.
    clickInNextMessageBox(QStringLiteral("ReplaceQuestion"), QStringLiteral("Replace"), question);
    window->activateWindow();
    // Selects sounds, yet the whole archive is asked for, so the selection must not narrow the
    // rip. The three files under textures are still there from the first rip, which is what the
    // question counts.
    selectNode(*window, window->archives()->tree().root().child(1));
    c.tree->setFocus();
    answerNextMenu(QStringLiteral("RipArchiveAction"), shown);
    // Shift+F10 is a usual key for a context menu. It needs the tree to have the focus in an
    // active window, hence the two calls above.
    QTest::keyClick(c.tree, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "door");
    EXPECT_EQ(readFile(dir.file("readme.")), "hello");
    EXPECT_EQ(window->statusText(), QString::fromStdString("Ripped 5 files (18 bytes) into " + dir.path() + "/"));
    EXPECT_EQ(question.text, QString::fromStdString("3 files already exist in " + dir.path() + "/."));
    EXPECT_EQ(question.informativeText,
              "Already there:\ntextures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/walls/mortar.WAV");
}

TEST_F(BulkRipTest, ListMenuRipsTheSelectedRow)
{
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(1)));
    ShownMenu shown;
    answerNextMenu(QStringLiteral("RipEntryAction"), shown);
    // The menu still opens, but its entries are disabled, so the command chosen above cannot run.
    QTest::keyClick(c.list, Qt::Key_Menu); // nothing selected: nothing to rip
    EXPECT_EQ(shown.objectName, "ListMenu");
    EXPECT_EQ(shown.disabled, QStringList({"RipEntryAction", "SavePictureAction", "InspectAction"}));

    selectRow(*window, 0);
    shown = {};
    answerNextMenu(QStringLiteral("RipEntryAction"), shown);
    rightClick(c.list, c.listModel->index(0, 0));
    EXPECT_EQ(shown.enabled, QStringList({"RipEntryAction", "InspectAction"}));
    EXPECT_EQ(shown.disabled, QStringList({"SavePictureAction"})); // a sound is no picture
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "door");
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + dir.file("sounds/door.WAV")));
}

TEST_F(BulkRipTest, WhatIsNotRippedIsListedWithItsReason)
{
    // Each entry fails in its own way. The second "twin" would land on the first one's file, so
    // the first is kept. The directory ".." would lead out of the target folder and is refused as
    // a whole: its file gets no line of its own. The entry "odd" is of a kind that counts neither
    // as ripped nor as left out, so the report is silent about it.
    const DirLayout layout{"",
                           {{"twin", "DAT", "1"}, {"twin", "DAT", "2"}, {"odd", "", "", 9}},
                           {DirLayout{"..", {{"escape", "DAT", "x"}}, {}}}};
    openThroughDialog(*window, dir.write("mixed.rez", rezwriter::buildArchive(layout)));
    ShownBox report;
    dismissNextMessageBox(report);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(&window->archives()->tree().root());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(report.objectName, "RipReport");
    EXPECT_EQ(report.textFormat, Qt::PlainText);
    EXPECT_EQ(report.text, QString::fromStdString("Ripped 1 file (1 byte) into " + dir.path() + "/."));
    EXPECT_EQ(report.informativeText.toStdString(), "Not ripped:\n"
                                                    "..: its name is not a usable folder name\n"
                                                    "twin.DAT: an earlier entry of this rip has the same target");
    EXPECT_EQ(readFile(dir.file("twin.DAT")), "1");
    EXPECT_FALSE(std::filesystem::exists(dir.file("escape.DAT")));
}

// Runs the same rip once for each answer to the question. Before each run one file is there with
// edited content and the other four are missing, so the edited file shows whether it was replaced
// and a missing one whether the rest was ripped.
TEST_F(BulkRipTest, FilesThatAreThereAreReplacedOnlyWhenToldTo)
{
    openThroughDialog(*window, archive);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    const DirectoryNode *root = &window->archives()->tree().root();
    window->ripDirectory(root); // nothing there yet: nothing to ask
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(readFile(dir.file("sounds/door.WAV")), "door");

    const std::string folder = dir.path() + "/";
    const struct {
        const char *name;
        // Works on the open box itself, by key or by button, so that the default and the escape
        // button are tried for real.
        std::function<void(QMessageBox *)> answer;
        const char *door; // the edited file after the rip
        bool othersRipped;
        std::string status;
    } cases[] = {
        {"Enter: Skip Existing", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, "edited", true,
         "Ripped 4 files (14 bytes) into " + folder + "; 1 file already there left as it was"},
        {"Esc: Cancel", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, "edited", false,
         "Rip cancelled: nothing was ripped into " + folder},
        {"Replace",
         [](QMessageBox *box) {
             for (QAbstractButton *button : box->buttons())
                 if (button->text() == "&Replace")
                     button->click();
         },
         "door", true, "Ripped 5 files (18 bytes) into " + folder},
    };
    for (const auto &c : cases) {
        // The user edited one ripped file; the others are gone.
        for (const char *other : {"readme.", "textures/sky.DTX", "textures/walls/brick01.DTX", "textures/walls/mortar.WAV"})
            fs::remove(dir.file(other));
        dir.write("sounds/door.WAV", "edited");
        ShownBox question;
        answerNextMessageBox(QStringLiteral("ReplaceQuestion"), question, c.answer);
        window->ripDirectory(root);
        // A cancelled rip ends with the same signal, so one wait serves the three cases.
        ASSERT_TRUE(finished.wait(10000)) << c.name;
        EXPECT_EQ(question.text, QString::fromStdString("1 file already exists in " + folder + ".")) << c.name;
        EXPECT_EQ(question.informativeText, "Already there:\nsounds/door.WAV") << c.name;
        EXPECT_EQ(question.textFormat, Qt::PlainText) << c.name;
        // Sorted because the order of buttons in a message box follows the platform's style.
        question.buttonTexts.sort();
        EXPECT_EQ(question.buttonTexts, QStringList({"Cancel", "Replace", "Skip Existing"})) << c.name;
        EXPECT_EQ(question.defaultButton, "Skip Existing") << c.name;
        EXPECT_EQ(question.escapeButton, "Cancel") << c.name;
        EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), c.door) << c.name;
        EXPECT_EQ(fs::exists(dir.file("textures/walls/brick01.DTX")), c.othersRipped) << c.name;
        EXPECT_EQ(window->statusText().toStdString(), c.status) << c.name;
        EXPECT_FALSE(window->isRipping()) << c.name;
    }
}

TEST_F(BulkRipTest, ClosingWhileAskingAboutFilesThatAreThereStopsTheRip)
{
    openThroughDialog(*window, archive);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(&window->archives()->tree().root());
    ASSERT_TRUE(finished.wait(10000));
    // Taken away so that its absence at the end proves that the second rip wrote nothing. It also
    // brings the question down from 5 files to 4.
    fs::remove(dir.file("readme."));

    // The worker waits for the answer; closing the window releases it and
    // the question, once put away, answers nothing.
    ShownBox question, stop;
    answerNextMessageBox(QStringLiteral("ReplaceQuestion"), question, [&](QMessageBox *box) {
        // Arranged from inside the first question, so that the next box to appear is the one that
        // close() brings up.
        clickInNextMessageBox(QStringLiteral("StopRipQuestion"), QStringLiteral("Stop and Quit"), stop);
        EXPECT_TRUE(window->close());
        // The window is closed by now and the rip stopped. This late answer must neither start the
        // rip again nor wait for a worker that is gone.
        box->reject();
    });
    window->ripDirectory(&window->archives()->tree().root());
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(question.text, QString::fromStdString("4 files already exist in " + dir.path() + "/."));
    EXPECT_EQ(stop.text, "A rip is running. Stop it and quit?");
    EXPECT_FALSE(window->isRipping());
    // The worker object is removed by the event loop some time after it has stopped, so this waits
    // where isRipping() above is checked at once.
    EXPECT_TRUE(waitFor([&] { return window->findChildren<BulkRipper *>().isEmpty(); }));
    EXPECT_FALSE(fs::exists(dir.file("readme.")));
    // Still the one signal of the first rip: a rip stopped by closing the window is not reported.
    EXPECT_EQ(finished.count(), 1);
}

namespace {

// Catches what the program asks the desktop to open, in place of the file manager.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    // From here on Qt hands URLs of the scheme "file" to this object. The slot is given by name
    // and looked up at run time, so it has to stay a slot called "open", and renaming it would go
    // unnoticed by the compiler.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Without this, Qt would go on calling an object that no longer exists in the tests that
    // follow.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

TEST_F(BulkRipTest, AnEndedRipOffersToOpenItsFolder)
{
    OpenedUrls opened;
    openThroughDialog(*window, archive);
    auto *button = window->findChild<QToolButton *>(QStringLiteral("OpenFolderButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible()) << "nothing ripped yet";

    // A short rip shows no report: the status line offers it.
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(window->archives()->tree().root().child(0));
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_TRUE(button->isVisible());
    // The button is found, read and pressed through the accessibility interface, as a screen
    // reader would do it, and not by a mouse click.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Open Folder");
    ASSERT_TRUE(accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waited for, because the press may take effect a moment after doAction() returns.
    ASSERT_TRUE(waitFor([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls, QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(dir.path() + "/textures/"))}));

    // A report offers it among its buttons, and closes by it.
    openThroughDialog(*window, dir.write("mixed.rez", rezwriter::buildArchive(
                                                          DirLayout{"", {{"fine", "DAT", "1"}, {"bad:name", "DAT", "2"}}, {}})));
    // Forgets the URL of the first half, so the list compared below holds just what the report's
    // button opened.
    opened.urls.clear();
    ShownBox report;
    answerNextMessageBox(QStringLiteral("RipReport"), report, [](QMessageBox *box) {
        // The ampersand in the button's text marks its shortcut letter; the name told to assistive
        // tools is without it.
        for (QAbstractButton *each : box->buttons())
            if (each->text() == "&Open Folder") {
                QAccessibleInterface *button = QAccessible::queryAccessibleInterface(each);
                EXPECT_EQ(button->role(), QAccessible::Button);
                EXPECT_EQ(button->text(QAccessible::Name), "Open Folder");
                each->click();
            }
    });
    window->ripDirectory(&window->archives()->tree().root());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(report.buttonTexts.contains("Open Folder")) << report.buttonTexts.join(", ").toStdString();
    EXPECT_EQ(opened.urls, QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(dir.path() + "/"))}));
    EXPECT_TRUE(button->isVisible());
}

TEST_F(BulkRipTest, OpenFolderSaysSoWhereNoFileManagerStarts)
{
    // No handler of the program's own, and nothing on the search path to
    // start one with.
    TempDir empty;
    // PATH belongs to the whole process, so the guard below puts it back. It does so even when an
    // ASSERT leaves the test early, and later tests that start tools still find them.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(empty.path()));
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    openThroughDialog(*window, archive);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(window->archives()->tree().root().child(0));
    ASSERT_TRUE(finished.wait(10000));
    window->findChild<QToolButton *>(QStringLiteral("OpenFolderButton"))->click();
    EXPECT_EQ(window->statusText().toStdString(), "No file manager could be started to show " + dir.path() + "/textures/");
}

TEST_F(BulkRipTest, CancelStopsALongRipAndLeavesNoHalfFile)
{
    openThroughDialog(*window, dir.write("many.rez", rezwriter::buildArchive(manyFiles(""))));
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(&window->archives()->tree().root());
    // Found right after the start, though it would show itself no sooner than 500 ms later. The
    // guarded pointer turns null if the dialog is deleted along with the rip.
    QPointer<QProgressDialog> progress = window->findChild<QProgressDialog *>(QStringLiteral("RipProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Ripping");
    // It blocks no window: the main window can still be closed.
    EXPECT_EQ(progress->windowModality(), Qt::NonModal);
    EXPECT_EQ(progress->minimumDuration(), 500);
    EXPECT_TRUE(window->isRipping());
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + dir.path() + "/"));
    // Waits until the label tells a count, which shows that planning is over and files are being
    // copied. The cancel then falls into the copying.
    ASSERT_TRUE(waitFor([&] { return progress->labelText().contains(" of 100,000 files, "); }))
        << progress->labelText().toStdString();

    // The dialog's push button is the one that cancels.
    QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
    ShownBox report;
    dismissNextMessageBox(report);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(window->isRipping());
    EXPECT_TRUE(report.text.startsWith("The rip was cancelled. ")) << report.text.toStdString();
    // Fewer files than the archive holds proves that the rip stopped early. The count also checks
    // the name and length of each file found.
    EXPECT_LT(wholeRippedFiles(), ManyFiles);
}

TEST_F(BulkRipTest, NothingElseStartsWhileARipRuns)
{
    // Two directories: the long rip is of "many", while "other" is listed with its file selected,
    // so the Rip It! button would have something to do.
    const DirLayout layout{"", {}, {manyFiles("many"), DirLayout{"other", {{"x", "DAT", "x"}}, {}}}};
    openThroughDialog(*window, dir.write("many.rez", rezwriter::buildArchive(layout)));
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(1)));
    selectRow(*window, 0);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(window->archives()->tree().root().child(0));
    ASSERT_TRUE(window->isRipping());
    const QString status = window->statusText();

    // A file dialog that shows is put away at once and told.
    QStringList dialogs;
    // A file dialog would hold up the test in its own event loop. The timer still fires there,
    // notes the dialog and rejects it, so a dialog that should not open gives a failed check and
    // no hang.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("QFileDialog")) {
                dialogs << top->objectName();
                static_cast<QDialog *>(top)->reject();
            }
    });
    watch.start(5);

    // Another rip (of the directory, of the whole archive, of the selected
    // file) or an open, by every way there is to ask for one.
    window->ripDirectory(&window->archives()->tree().root());
    window->findChild<QAction *>(QStringLiteral("RipArchiveAction"))->trigger();
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    QTest::mouseClick(c.openButton, Qt::LeftButton);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(archive))});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // Starts out refused, so that an accepted event could only be the window's doing.
    enter.setAccepted(false);
    QApplication::sendEvent(window.get(), &enter);
    // Lets whatever was put off by the attempts come to light before the checks.
    QApplication::processEvents();

    // Guards the checks after it: had the rip ended already, a second one would be allowed and
    // they would tell nothing.
    EXPECT_TRUE(window->isRipping()) << "the rip ended too soon to tell";
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(dialogs, QStringList());
    EXPECT_EQ(window->statusText(), status);
    EXPECT_EQ(window->findChildren<BulkRipper *>().size(), 1);
    EXPECT_EQ(window->findChildren<QProgressDialog *>().size(), 1);
    EXPECT_EQ(window->archives()->base().path(), dir.file("many.rez"));

    // Cancelled to end the test soon; the rest of the 100,000 files is not needed.
    QTest::mouseClick(window->findChild<QProgressDialog *>()->findChild<QPushButton *>(), Qt::LeftButton);
    ShownBox report;
    dismissNextMessageBox(report);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.count(), 1);
    // Only the first rip wrote, into many/.
    EXPECT_FALSE(fs::exists(dir.file("other")));
    // Allowed are the archives, the folder "many" and what lies in it. A path elsewhere would come
    // from a second rip.
    for (const std::string &path : filesUnder(dir.path()))
        EXPECT_TRUE(path.ends_with(".rez") || path == dir.file("many") || path.starts_with(dir.file("many/"))) << path;
}

TEST_F(BulkRipTest, ClosingWhileRippingAsksFirst)
{
    openThroughDialog(*window, dir.write("many.rez", rezwriter::buildArchive(manyFiles(""))));
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(&window->archives()->tree().root());

    // Go On: the rip and the window stay.
    ShownBox question;
    clickInNextMessageBox(QStringLiteral("StopRipQuestion"), QStringLiteral("Go On"), question);
    // close() returns false when the window refuses to close, which is how "Go On" shows here.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(question.text, "A rip is running. Stop it and quit?");
    EXPECT_EQ(question.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(question.textFormat, Qt::PlainText);
    question.buttonTexts.sort();
    EXPECT_EQ(question.buttonTexts, QStringList({"Go On", "Stop and Quit"}));
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(window->isRipping()) << "the rip ended too soon to tell";
    // The progress showed with the question, beneath it, and stays.
    EXPECT_TRUE(window->findChild<QProgressDialog *>()->isVisible());

    // Stop and Quit: the rip stops, the worker is waited for, then the
    // window goes; the end of the rip is not reported.
    const QPointer<BulkRipper> ripper = window->findChild<BulkRipper *>();
    ASSERT_NE(ripper, nullptr);
    question = {};
    clickInNextMessageBox(QStringLiteral("StopRipQuestion"), QStringLiteral("Stop and Quit"), question);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(question.text, "A rip is running. Stop it and quit?");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isRipping());
    // Either is fine at this point: the object is gone already, or its thread has ended and the
    // object waits to be deleted. A thread still running would mean that the close did not wait
    // for it.
    EXPECT_TRUE(ripper.isNull() || ripper->isFinished());
    EXPECT_TRUE(waitFor([&] { return ripper.isNull() && window->findChildren<QProgressDialog *>().isEmpty(); }));
    // No end was signalled for either question: after "Go On" the rip went on, and after "Stop and
    // Quit" it ended silently.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_LT(wholeRippedFiles(), ManyFiles);

    // Without a rip, the window closes with no question.
    MainWindow idle;
    idle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&idle));
    EXPECT_TRUE(idle.close());
}

#include "test_ripgui.moc"
