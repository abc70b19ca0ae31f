/*
 * Drives a real main window to check that the row selected in its list is exported by the rip
 * button and by releasing Ctrl+R. The fixture opens an archive through the dialog and lists
 * textures/walls, and each test then selects a row and sends a click or a key event. Results are
 * read from the exported file on disk, the status text, the message box and the override cursor. A
 * test must select its row before it triggers the export.
 */
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QKeyEvent>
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
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with a
        // window that is not shown or a list that was not filled.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        // The first child of the root is textures, and its first child is walls, the directory
        // with the two files.
        ASSERT_TRUE(listDirectory(*window, window->archive()->root().child(0)->child(0)));
    }

    // A key released in the list, as the window system reports it.
    void release(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false, quint32 keyCode = 0)
    {
        // keyCode goes in as the native scan code, which is how a key's place on the keyboard is
        // told apart from its letter. sendEvent returns after the event is handled, so the result
        // can be checked at once.
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, keyCode, 0, 0, QString(), autoRepeat);
        QApplication::sendEvent(c.list, &event);
    }

    // Whether the target was written since the last call.
    bool ripped()
    {
        const bool there = fs::exists(target);
        // Removing the file lets each case of a loop start afresh. fs::remove does not throw when
        // there is nothing to remove; the folders stay.
        fs::remove(target);
        return there;
    }

    // Members are destroyed in reverse order, so the window goes before the folder that holds its
    // archive.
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
    // A null override cursor shows that none was left set after the export.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RipTest, NothingSelectedDoesNothing)
{
    selectRow(*window, -1);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    release(Qt::Key_R, Qt::ControlModifier);
    // The top folder is checked, not just the file, so an export that only created folders would
    // fail too.
    EXPECT_FALSE(fs::exists(dir.file("textures")));

    selectRow(*window, 0);
    // Now a row had been selected but no directory is, which must also stop the export.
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
    // Ctrl is required and further modifiers do no harm. A key that says R counts wherever it
    // sits. A key with a non-Latin letter counts by its place, 27, but a Latin letter other than R
    // does not, as the last case shows.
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
    // This c hides the fixture's member of the same name; release() still uses the member to reach
    // the list.
    for (const auto &c : cases) {
        release(c.key, c.modifiers, false, c.keyCode);
        EXPECT_EQ(ripped(), c.exports) << c.name;
    }
}

TEST_F(RipTest, HoldingCtrlRExportsOnceOnTheRealRelease)
{
    selectRow(*window, 0);
    // Holding a key down produces releases marked as auto-repeat. Were they accepted, one long
    // press would export again and again.
    for (int i = 0; i < 3; ++i)
        release(Qt::Key_R, Qt::ControlModifier, true);
    EXPECT_FALSE(ripped());
    release(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(ripped());
}

TEST_F(RipTest, ErrorsReachTheErrorReport)
{
    selectRow(*window, 1);
    // The list was filled earlier, so the row is still there; the failure appears only when the
    // export needs the archive's file again.
    fs::remove(archive);
    ShownBox shown;
    // This must come before the click, because the message box opens during the click and would
    // wait for an answer.
    dismissNextMessageBox(shown);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(shown.text, "File not found.");
    EXPECT_FALSE(fs::exists(dir.file("textures")));
    EXPECT_EQ(window->statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
