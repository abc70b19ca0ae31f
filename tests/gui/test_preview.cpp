/*
 * Checks the small window that shows a texture beside its row in the file list. The fixture writes
 * an archive whose one directory mixes real textures with unusual type tags, opens it in a main
 * window and lists it. A test then selects rows and looks at the preview window's title, size,
 * picture and place. Some tests call the preview window directly with entries made by hand. A
 * timer starts the preview of a selected row, so results are waited for, not read straight after
 * the selection.
 */
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "ui/previewwindow.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Puts rgb into palette slot 1 and points every pixel at that slot. The other 255 slots stay zero,
// so a pixel looked up in the wrong slot does not show the expected colour.
std::string solid(int width, int height, std::uint32_t rgb)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = rgb;
    return rezwriter::makeDtx(width, height, palette, std::string(width * height, '\x01'));
}

// Rows of the one directory the tests list.
enum Row { Sky, Door, Tx, D, DtxSpace, Lower, Untyped, Grass, Sand, Moss, Marked };

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order must match enum Row, by which the tests name the rows: "grass" is the eighth
        // entry, so Grass is 7. The bodies "x" and "RIFF" hold no texture, so a picture seen on
        // such a row must come from an earlier one.
        DirLayout textures{"textures",
                           {{"sky", "DTX", solid(64, 32, 0x3060F0)},
                            {"door", "WAV", "RIFF"},
                            {"tx", "TX", "x"},
                            {"d", "D", "x"},
                            {"space", "DTX ", "x"},
                            {"lower", "dtx", solid(2, 2, 0xFF0000)},
                            {"untyped", "", "x"},
                            {"grass", "DTX", solid(8, 8, 0x20C020)},
                            {"sand", "DTX", solid(9, 9, 0xE0D080)},
                            {"moss", "DTX", solid(10, 10, 0x406020)},
                            {"draft [*] copy", "DTX", solid(4, 4, 0x101010)}},
                           {}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {}, {textures}}));
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(showActive(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
        // The list must hold the focus, because moving the focus away from it hides the preview.
        c.list->setFocus();
        info = c.preview;
    }

    // Declared before the window and so destroyed after it: the folder outlasts the window that
    // has its archive open.
    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
    // Belongs to the main window, its parent, and must not be deleted here.
    PreviewWindow *info = nullptr;
};

} // namespace

TEST_F(PreviewTest, DtxTextureIsShownBesideTheRow)
{
    // A known geometry: the window at (197, 109), the list at (233, 33) in
    // it, a header 20 high; the offscreen platform draws frames 2 pixels wide.
    c.list->header()->setFixedHeight(20);
    ASSERT_TRUE(previewRow(*window, Sky));
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "sky");
    EXPECT_EQ(info->size(), QSize(64, 32));
    EXPECT_EQ(info->picture().width, 64);
    // The grid is indexed by column, then row, so [63][31] is the bottom right pixel of 64 by 32.
    // Red sits in the lowest byte: 0x3060F0 given to solid() reads back as 0xF06030.
    EXPECT_EQ(info->picture().colorGrid[63][31], 0xF06030u); // red 0x30, green 0x60, blue 0xF0
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == c.list; }));
    // Right edge of the frame at the row's left (197 + 233), top at the
    // row's top (109 + 33 + 20).
    EXPECT_EQ(info->frameGeometry().size(), QSize(68, 36));
    EXPECT_EQ(info->pos(), QPoint(430 - 68, 162));

    // What is painted is the picture, black around nothing else.
    const QImage shot = info->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(0x30, 0x60, 0xF0));
    EXPECT_EQ(shot.pixelColor(63, 31), QColor(0x30, 0x60, 0xF0));
}

TEST_F(PreviewTest, TagsDecideWhatIsShown)
{
    ASSERT_TRUE(previewRow(*window, Grass));
    ASSERT_TRUE(info->isVisible());

    // Tags that are part of "DTX " show the previous picture under the new name.
    for (const int row : {Tx, D, DtxSpace}) {
        ASSERT_TRUE(previewRow(*window, row));
        EXPECT_TRUE(info->isVisible()) << row;
        EXPECT_EQ(info->size(), QSize(8, 8)) << row;
        EXPECT_EQ(info->picture().width, 8) << row;
    }
    EXPECT_EQ(info->windowTitle(), "space");

    // Anything else hides it.
    for (const int row : {Door, Lower, Untyped}) {
        // Shown afresh for each row; otherwise a window hidden by the row before would satisfy the
        // check below by itself.
        ASSERT_TRUE(previewRow(*window, Grass));
        ASSERT_TRUE(previewRow(*window, row));
        EXPECT_FALSE(info->isVisible()) << row;
    }
    // The "lower" row holds a real texture 2 pixels wide, so a decode would have left 2 here.
    EXPECT_EQ(info->picture().width, 8); // "dtx" was never decoded
}

TEST_F(PreviewTest, CaptionShowsTheNameExactly)
{
    ASSERT_TRUE(previewRow(*window, Marked));
    ASSERT_TRUE(info->isVisible());
    // Qt would drop a lone "[*]" from what the window system shows.
    EXPECT_EQ(info->windowHandle()->title(), "draft [*] copy");
}

TEST(PreviewWindowTest, OnlyFileEntriesWithARunOfDtxQualify)
{
    // A tag qualifies as an unbroken piece of "DTX ": "TX " is one, while "XD" has the letters in
    // the wrong order and "dtx" is in the wrong case.
    const struct {
        EntryRecord entry;
        bool qualifies;
    } cases[] = {
        {makeEntry("a", "DTX"), true},   {makeEntry("a", "D"), true},    {makeEntry("a", "TX "), true},
        {makeEntry("a", "DTX "), true},  {makeEntry("a", "dtx"), false}, {makeEntry("a", ""), false},
        {makeEntry("a", "XD"), false},   {makeEntry("a", "WAV"), false},
        {makeEntry("a", "DTX", 0, 0, 2), false}, // an unrecognised entry, whatever its tag
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreviewWindow::qualifies(c.entry), c.qualifies) << c.entry.typeTag.view();
}

TEST_F(PreviewTest, QuickRowChangesPreviewOnlyTheLast)
{
    // The title changes when a preview is shown, so it counts previews. Were all five rows
    // previewed, there would be five changes: sky, grass, sand, moss, sky. Nothing can change
    // before the wait below, as the timer needs the event loop to fire.
    QSignalSpy titles(info, &QWidget::windowTitleChanged);
    for (const int row : {Sky, Grass, Sand, Moss, Sky}) {
        selectRow(*window, row);
        EXPECT_TRUE(c.previewTimer->isActive());
    }
    EXPECT_EQ(titles.count(), 0);
    ASSERT_TRUE(titles.wait(5000));
    EXPECT_FALSE(c.previewTimer->isActive());
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(info->windowTitle(), "sky");
}

TEST_F(PreviewTest, ClearingTheSelectionLeavesTheWindowAlone)
{
    ASSERT_TRUE(previewRow(*window, Sky));
    ASSERT_TRUE(previewRow(*window, -1));
    EXPECT_TRUE(info->isVisible());
}

TEST_F(PreviewTest, CloseButtonAndLeavingTheListHideIt)
{
    ASSERT_TRUE(previewRow(*window, Sky));
    // Closing hides the window without destroying it: the same object shows Grass next.
    info->close();
    EXPECT_FALSE(info->isVisible());
    ASSERT_TRUE(previewRow(*window, Grass));
    EXPECT_TRUE(info->isVisible());

    c.tree->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(waitFor([&] { return !info->isVisible(); }));
}

TEST_F(PreviewTest, ArchiveGoneIsToldInTheStatusLineWithTheWindowHidden)
{
    ASSERT_TRUE(previewRow(*window, Sky));
    // The archive stays open in the window, so the loss is noticed when the next row is previewed,
    // before Sky's title and size are replaced.
    std::filesystem::remove(archive);
    ASSERT_TRUE(previewRow(*window, Grass));
    EXPECT_EQ(window->statusText(), "The archive has changed on disk since it was opened. Open it again.");
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "sky");
    EXPECT_EQ(info->size(), QSize(64, 32));
    EXPECT_FALSE(c.previewTimer->isActive());
}

TEST(PreviewWindowTest, TextureEndingInItsPaletteSizesTheWindowAndFails)
{
    // The texture is the last thing in the file, cut inside its palette:
    // its size is known and taken, its picture never comes.
    TempDir dir;
    std::string texture = rezwriter::makeDtx(16, 12, {}, std::string(16 * 12, '\0'));
    texture.resize(600);
    rezwriter::RezImage image;
    const std::size_t at = image.appendBytes(texture);
    const std::string path = dir.write("cut.rez", image.bytes());
    const std::shared_ptr<const OpenArchive> opened = openArchive(path).archive;
    ASSERT_TRUE(opened);

    QWidget owner;
    PreviewWindow info(&owner);
    // The checks that follow show the order of the steps: the size is taken first, then the
    // picture is read, and the title comes last. A failed read therefore leaves the new size under
    // the old title.
    EXPECT_EQ(errorOf([&] { info.preview(makeEntry("cut", "DTX", static_cast<std::int32_t>(at), 600), {500, 300}, *opened); }),
              "Read beyond end of file");
    EXPECT_FALSE(info.isVisible());
    EXPECT_EQ(info.size(), QSize(16, 12));
    EXPECT_EQ(info.windowTitle(), "InfoWin");

    // An archive that is gone leaves the size as it was.
    std::filesystem::remove(path);
    // Offset 0 is not where the texture lies, but that plays no part: the missing file is noticed
    // before anything is read.
    EXPECT_EQ(errorOf([&] { info.preview(makeEntry("gone", "DTX", 0, 600), {500, 300}, *opened); }),
              "The archive has changed on disk since it was opened. Open it again.");
    EXPECT_EQ(info.size(), QSize(16, 12));
}

TEST(PreviewWindowTest, StartsHiddenBlackAndSmall)
{
    MainWindow window;
    PreviewWindow *info = controlsOf(window).preview;
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "InfoWin");
    EXPECT_EQ(info->size(), QSize(120, 101));
    EXPECT_EQ(info->pos(), QPoint(200, 108));
    EXPECT_TRUE(info->windowFlags() & Qt::Tool);
    EXPECT_TRUE(info->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(info->minimumSize(), info->maximumSize());
    EXPECT_EQ(info->parentWidget(), &window);
    EXPECT_EQ(info->grab().toImage().pixelColor(60, 50), QColor(Qt::black));
}
