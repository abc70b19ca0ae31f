#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/quarnrip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirSpec;
namespace fs = std::filesystem;

namespace {

class RipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirSpec walls{"walls", {{"brick01", "DTX", "brick bytes"}, {"mortar", "WAV", "mortar bytes"}}, {}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(DirSpec{"", {}, {DirSpec{"textures", {}, {walls}}}}));
        target = dir.file("textures/walls/brick01.DTX");
        window = std::make_unique<TRipperUI>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        openThroughDialog(*window, archive);
        selectNode(*window, window->tree().root()->child(0)->child(0));
        pump(260);
    }

    void release(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(window->ListView, &event);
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
    std::unique_ptr<TRipperUI> window;
};

} // namespace

TEST_F(RipTest, RipButtonExportsTheSelectedRow)
{
    selectRow(*window, 0);
    QTest::mouseClick(window->RipButton, Qt::LeftButton);
    EXPECT_EQ(readFile(target), "brick bytes");
    EXPECT_EQ(window->statusText(), QString::fromStdString("Exporting to " + target));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RipTest, NothingSelectedDoesNothing)
{
    selectRow(*window, -1);
    QTest::mouseClick(window->RipButton, Qt::LeftButton);
    release(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(dir.file("textures")));

    selectRow(*window, 0);
    selectNode(*window, nullptr);
    QTest::mouseClick(window->RipButton, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(dir.file("textures")));
    EXPECT_EQ(window->statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
}

TEST_F(RipTest, CtrlRReleasedInTheListExports)
{
    selectRow(*window, 0);
    const struct {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        bool exports;
    } cases[] = {
        {"Ctrl+R", Qt::ControlModifier, true},
        {"Ctrl+Shift+R", Qt::ControlModifier | Qt::ShiftModifier, true},
        {"Ctrl+Alt+R", Qt::ControlModifier | Qt::AltModifier, true},
        {"R alone, or Ctrl released first", Qt::NoModifier, false},
        {"Shift+R", Qt::ShiftModifier, false},
    };
    for (const auto &c : cases) {
        release(Qt::Key_R, c.modifiers);
        EXPECT_EQ(ripped(), c.exports) << c.name;
    }
    release(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(ripped());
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
    QTest::mouseClick(window->RipButton, Qt::LeftButton);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(shown.text, "File not found.");
    EXPECT_FALSE(fs::exists(dir.file("textures")));
    EXPECT_EQ(window->statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
