#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

class RipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirLayout walls{"walls", {{"brick01", "DTX", "brick bytes"}, {"mortar", "WAV", "mortar bytes"}}, {}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {}, {DirLayout{"textures", {}, {walls}}}}));
        target = dir.file("textures/walls/brick01.DTX");
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        ASSERT_TRUE(listDirectory(*window, window->archive()->root().child(0)->child(0)));
    }

    // A key released in the list, as the window system reports it.
    void release(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false, quint32 keyCode = 0)
    {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, keyCode, 0, 0, QString(), autoRepeat);
        QApplication::sendEvent(c.list, &event);
    }

    // Whether the target was written since the last call.
    bool ripped()
    {
        const bool there = fs::exists(target);
        fs::remove(target);
        return there;
    }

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
    EXPECT_EQ(readFile(target), "brick bytes");
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + target));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RipTest, NothingSelectedDoesNothing)
{
    selectRow(*window, -1);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    release(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(dir.file("textures")));

    selectRow(*window, 0);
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
    for (const auto &c : cases) {
        release(c.key, c.modifiers, false, c.keyCode);
        EXPECT_EQ(ripped(), c.exports) << c.name;
    }
}

TEST_F(RipTest, HoldingCtrlRExportsOnceOnTheRealRelease)
{
    selectRow(*window, 0);
    for (int i = 0; i < 3; ++i)
        release(Qt::Key_R, Qt::ControlModifier, true);
    EXPECT_FALSE(ripped());
    release(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(ripped());
}

TEST_F(RipTest, ErrorsReachTheErrorReport)
{
    selectRow(*window, 1);
    fs::remove(archive);
    ShownBox shown;
    dismissNextMessageBox(shown);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(shown.text, "File not found.");
    EXPECT_FALSE(fs::exists(dir.file("textures")));
    EXPECT_EQ(window->statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

namespace {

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
    EXPECT_EQ(shown.disabled, QStringList({"RipDirectoryAction", "RipArchiveAction"}));

    openThroughDialog(*window, archive);
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);

    // The directory under the pointer, and everything below it.
    shown = {};
    answerNextMenu(QStringLiteral("RipDirectoryAction"), shown);
    rightClick(c.tree, indexOf({0}));
    EXPECT_EQ(shown.enabled, QStringList({"RipDirectoryAction", "RipArchiveAction"}));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(filesUnder(dir.file("textures")),
              (std::vector<std::string>{dir.file("textures/sky.DTX"), dir.file("textures/walls"),
                                        dir.file("textures/walls/brick01.DTX"), dir.file("textures/walls/mortar.WAV")}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("sounds")));
    EXPECT_EQ(window->statusText(), QString::fromStdString("Ripped 3 files (0.0 MB) into " + dir.path() + "/textures/"));

    // The whole archive, from the keyboard on the selected directory.
    window->activateWindow();
    selectNode(*window, window->archive()->root().child(1));
    c.tree->setFocus();
    answerNextMenu(QStringLiteral("RipArchiveAction"), shown);
    QTest::keyClick(c.tree, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "door");
    EXPECT_EQ(readFile(dir.file("readme.")), "hello");
    EXPECT_EQ(window->statusText(), QString::fromStdString("Ripped 5 files (0.0 MB) into " + dir.path() + "/"));
}

TEST_F(BulkRipTest, ListMenuRipsTheSelectedRow)
{
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, window->archive()->root().child(1)));
    ShownMenu shown;
    answerNextMenu(QStringLiteral("RipEntryAction"), shown);
    QTest::keyClick(c.list, Qt::Key_Menu); // nothing selected: nothing to rip
    EXPECT_EQ(shown.objectName, "ListMenu");
    EXPECT_EQ(shown.disabled, QStringList({"RipEntryAction", "SavePictureAction"}));

    selectRow(*window, 0);
    shown = {};
    answerNextMenu(QStringLiteral("RipEntryAction"), shown);
    rightClick(c.list, c.listModel->index(0, 0));
    EXPECT_EQ(shown.enabled, QStringList({"RipEntryAction"}));
    EXPECT_EQ(shown.disabled, QStringList({"SavePictureAction"})); // a sound is no picture
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "door");
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + dir.file("sounds/door.WAV")));
}

TEST_F(BulkRipTest, WhatIsNotRippedIsListedWithItsReason)
{
    const DirLayout layout{"",
                           {{"twin", "DAT", "1"}, {"twin", "DAT", "2"}, {"odd", "", "", 9}},
                           {DirLayout{"..", {{"escape", "DAT", "x"}}, {}}}};
    openThroughDialog(*window, dir.write("mixed.rez", rezwriter::buildArchive(layout)));
    ShownBox report;
    dismissNextMessageBox(report);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(&window->archive()->root());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(report.objectName, "RipReport");
    EXPECT_EQ(report.textFormat, Qt::PlainText);
    EXPECT_EQ(report.text, QString::fromStdString("Ripped 1 files (0.0 MB) into " + dir.path() + "/."));
    EXPECT_EQ(report.informativeText.toStdString(), "Not ripped:\n"
                                                    "..: its name is not a usable folder name\n"
                                                    "twin.DAT: an earlier entry of this rip has the same target");
    EXPECT_EQ(readFile(dir.file("twin.DAT")), "1");
    EXPECT_FALSE(std::filesystem::exists(dir.file("escape.DAT")));
}

TEST_F(BulkRipTest, CancelStopsALongRipAndLeavesNoHalfFile)
{
    // Enough files that the rip is still running when Cancel comes.
    DirLayout many{"", {}, {}};
    for (int i = 0; i < 3000; ++i)
        many.files.push_back({"f" + std::to_string(i), "DAT", std::string(32 * 1024, static_cast<char>('a' + i % 26))});
    openThroughDialog(*window, dir.write("many.rez", rezwriter::buildArchive(many)));
    ShownBox report;
    dismissNextMessageBox(report);
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(&window->archive()->root());
    QPointer<QProgressDialog> progress = window->findChild<QProgressDialog *>(QStringLiteral("RipProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), "Ripping");
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(window->isRipping());
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + dir.path() + "/"));

    // While it runs, opening or ripping again does nothing.
    QTest::mouseClick(c.openButton, Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == progress, true);

    EXPECT_TRUE(progress->labelText().contains(" files, ")) << progress->labelText().toStdString();
    QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(window->isRipping());
    EXPECT_TRUE(report.text.startsWith("The rip was cancelled. ")) << report.text.toStdString();
    int ripped = 0;
    for (const std::string &path : filesUnder(dir.path())) {
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_FALSE(name.ends_with(".part")) << name;
        if (name.ends_with(".DAT")) {
            EXPECT_EQ(std::filesystem::file_size(path), 32u * 1024) << name;
            ++ripped;
        }
    }
    EXPECT_LT(ripped, 3000);
}
