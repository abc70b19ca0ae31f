/*
 * Tests the small picture window that follows the selected row of the file list. The fixture
 * writes an archive with one directory of textures and other files, opens it in the main window
 * and gives the list the focus. Selecting a row starts a 250 ms timer; when it fires, the entry's
 * tag decides whether the archive is read and a picture decoded, the old picture stays up, or the
 * window is hidden. The tests read the result from the window's visibility, title, size and
 * pixels.
 */
#include "preview/fitting.h"
#include "preview/rezinfo.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/quarnrip.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirSpec;
using rezwriter::FileSpec;

namespace {

// Pixels use palette entry 1 while the other entries stay black, so a picture read with the wrong
// index or palette offset does not show the expected colour.
std::string solid(int width, int height, std::uint32_t rgb)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = rgb;
    return rezwriter::makeDtx(width, height, palette, std::string(width * height, '\x01'));
}

// Rows of the one directory the tests list.
enum Row { Sky, Door, Tx, D, DtxSpace, Lower, Untyped, Grass, Sand, Moss };

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files must stay in the order of the Row enum, whose values are used as row numbers.
        // The pictures differ in size, so a width is enough to tell which one is loaded.
        DirSpec textures{"textures",
                         {{"sky", "DTX", solid(64, 32, 0x3060F0)},
                          {"door", "WAV", "RIFF"},
                          {"tx", "TX", "x"},
                          {"d", "D", "x"},
                          {"space", "DTX ", "x"},
                          {"lower", "dtx", solid(2, 2, 0xFF0000)},
                          {"untyped", "", "x"},
                          {"grass", "DTX", solid(8, 8, 0x20C020)},
                          {"sand", "DTX", solid(9, 9, 0xE0D080)},
                          {"moss", "DTX", solid(10, 10, 0x406020)}},
                         {}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(DirSpec{"", {}, {textures}}));
        window = std::make_unique<TRipperUI>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        openThroughDialog(*window, archive);
        selectNode(*window, window->tree().root()->child(0));
        pump(260);
        // Comes after the listing and matters for every preview, because the picture window hides
        // when the list loses the focus.
        window->ListView->setFocus();
        info = window->InfoWin;
    }

    // Selects a row and waits for the preview debounce.
    void preview(int row)
    {
        // The wait has to be longer than the 250 ms of Timer2.
        selectRow(*window, row);
        pump(320);
    }

    TempDir dir;
    std::string archive;
    std::unique_ptr<TRipperUI> window;
    // Not owned here: the main window is its parent and destroys it.
    TInfoWin *info = nullptr;
};

} // namespace

TEST_F(PreviewTest, DtxTextureIsShownBesideTheRow)
{
    preview(Sky);
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "sky");
    EXPECT_EQ(info->size(), QSize(64, 32));
    EXPECT_EQ(info->picture().PictureWidth, 64);
    // The grid is indexed by column, then row, so this is the bottom right pixel. The palette gave
    // 0x3060F0 with red on top; the grid holds blue on top.
    EXPECT_EQ(info->picture().ColorGrid[63][31], 0xF06030u); // red 0x30, green 0x60, blue 0xF0
    // Showing the picture must not take the focus, or it would hide itself again.
    EXPECT_EQ(QApplication::focusWidget(), window->ListView);

    // Right edge at the row's left, top at its top, in screen terms.
    const QRect row = window->ListView->visualRect(window->ListView->model()->index(Sky, 0));
    const QPoint list = window->ListView->mapTo(window.get(), QPoint(0, 0));
    const int x = row.left() + list.x() + window->pos().x();
    // visualRect leaves out the header, so its height is added, then the list's place in the
    // window and the window's place on the screen. The result goes through the same fitting
    // function as the preview, so the test holds on any screen size.
    const int y = row.top() + window->ListView->header()->height() + list.y() + window->pos().y();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const WindowPlace place = fitToScreen(x, y, info->frameGeometry().width(), info->frameGeometry().height(),
                                          screen.width(), screen.height());
    EXPECT_EQ(info->pos(), QPoint(place.left, place.top));

    // What is painted is the picture, black around nothing else.
    const QImage shot = info->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0x30, 0x60, 0xF0));
    EXPECT_EQ(shot.pixelColor(63, 31), QColor(0x30, 0x60, 0xF0));
}

TEST_F(PreviewTest, TagsDecideWhatIsShown)
{
    preview(Grass);
    ASSERT_TRUE(info->isVisible());

    // Tags that are part of "DTX " show the previous picture under the new name.
    for (const int row : {Tx, D, DtxSpace}) {
        // Nothing is decoded for these tags, so the 8 by 8 picture of grass stays. The last row of
        // the loop gives the title checked below.
        preview(row);
        EXPECT_TRUE(info->isVisible()) << row;
        EXPECT_EQ(info->size(), QSize(8, 8)) << row;
        EXPECT_EQ(info->picture().PictureWidth, 8) << row;
    }
    EXPECT_EQ(info->windowTitle(), "space");

    // Anything else hides it.
    for (const int row : {Door, Lower, Untyped}) {
        // Shows grass again each time, so that there is a visible window to hide.
        preview(Grass);
        preview(row);
        EXPECT_FALSE(info->isVisible()) << row;
    }
    // The lower-case entry holds a valid 2 by 2 texture, so the width would be 2 if it had been
    // read.
    EXPECT_EQ(info->picture().PictureWidth, 8); // "dtx" was never decoded
}

TEST_F(PreviewTest, OnlyFileEntriesArePreviewed)
{
    preview(Grass);
    EntryRecord odd;
    odd.Kind = 2;
    odd.TypeTag = "DTX";
    odd.Name = "odd";
    // Called directly with a DTX tag but another kind. The title stays at grass, so the kind is
    // checked before anything is changed.
    ShowPreview(*info, odd, 300, 300, archive, window->ListView);
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "grass");
}

TEST_F(PreviewTest, QuickRowChangesPreviewOnlyTheLast)
{
    QSignalSpy titles(info, &QWidget::windowTitleChanged);
    // Five changes 60 ms apart take 300 ms, longer than the 250 ms delay, so a timer that was not
    // restarted would already have set a title.
    for (const int row : {Sky, Grass, Sand, Moss, Sky}) {
        selectRow(*window, row);
        pump(60);
    }
    EXPECT_EQ(titles.count(), 0);
    pump(300);
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(info->windowTitle(), "sky");
}

TEST_F(PreviewTest, ClearingTheSelectionLeavesTheWindowAlone)
{
    preview(Sky);
    selectRow(*window, -1);
    pump(320);
    EXPECT_TRUE(info->isVisible());
}

TEST_F(PreviewTest, CloseButtonAndLeavingTheListHideIt)
{
    preview(Sky);
    // Closing only hides the window; the next preview uses the same object again.
    info->close();
    EXPECT_FALSE(info->isVisible());
    preview(Grass);
    EXPECT_TRUE(info->isVisible());

    window->ChunkTree->setFocus(Qt::TabFocusReason);
    pump(10);
    EXPECT_FALSE(info->isVisible());
}

TEST_F(PreviewTest, ArchiveGoneGivesTheErrorReportWithTheWindowHidden)
{
    preview(Sky);
    // Each preview opens the archive again by its path, so removing the file makes the next one
    // fail.
    std::filesystem::remove(archive);
    ShownBox shown;
    dismissNextMessageBox(shown);
    preview(Grass);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(shown.text, "File not found.");
    EXPECT_FALSE(info->isVisible());
    // The old title shows that reading failed before the window was given its new name.
    EXPECT_EQ(info->windowTitle(), "sky");
    // A timer left running would bring up the same report again every 250 ms.
    EXPECT_FALSE(window->Timer2->isActive());
}

TEST(PreviewWindowTest, StartsHiddenBlackAndSmall)
{
    TRipperUI window;
    TInfoWin *info = window.InfoWin;
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "InfoWin");
    EXPECT_EQ(info->size(), QSize(120, 101));
    EXPECT_EQ(info->pos(), QPoint(200, 108));
    EXPECT_TRUE(info->windowFlags() & Qt::Tool);
    EXPECT_TRUE(info->windowFlags() & Qt::WindowStaysOnTopHint);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(info->minimumSize(), info->maximumSize());
    EXPECT_EQ(info->parentWidget(), &window);
    EXPECT_EQ(info->grab().toImage().pixelColor(60, 50), QColor(Qt::black));
}
