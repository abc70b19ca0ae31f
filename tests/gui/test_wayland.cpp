// The program under a Wayland compositor, natively: run by
// tests/desktop/with_weston.sh; skipped on any other platform.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filechooser.h"
#include "ui/filelistmodel.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

std::string solid(int width, int height, std::uint32_t rgb)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = rgb;
    return rezwriter::makeDtx(width, height, palette, std::string(width * height, '\x01'));
}

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QGuiApplication::platformName().startsWith("wayland"))
            GTEST_SKIP() << "not on Wayland: tests/desktop/with_weston.sh runs these";
        archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{
                                             "",
                                             {},
                                             {DirLayout{"textures",
                                                        {{"sky", "DTX", solid(64, 32, 0x3060F0)},
                                                         {"grass", "DTX", solid(16, 16, 0x20C020)},
                                                         {"door", "WAV", "RIFF"}},
                                                        {}}}}));
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
    }

    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(WaylandTest, OpensFromTheCommandLineAndPreviewsDockedBesideTheRow)
{
    window->openLater({QString::fromStdString(archive)});
    ASSERT_TRUE(waitFor([&] { return window->archives() != nullptr; }));
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    c.list->setFocus();
    // The window's frame, drawn by Qt itself on weston, comes with the
    // compositor's first answer: the list's place is known from then on.
    waitFor([&] { return !window->windowHandle()->frameMargins().isNull(); }, 2000);

    // Docked in the window, over the tree: its right edge at the row's left.
    ASSERT_TRUE(previewRow(*window, 0));
    ASSERT_TRUE(c.preview->isVisible());
    EXPECT_FALSE(c.preview->isWindow());
    EXPECT_EQ(c.preview->size(), QSize(64, 32));
    const QRect row = c.list->visualRect(c.listModel->index(0, 0));
    const QPoint rowTopLeft = c.list->viewport()->mapToGlobal(row.topLeft());
    EXPECT_EQ(c.preview->mapToGlobal(QPoint(c.preview->width(), 0)), rowTopLeft);
    EXPECT_TRUE(c.preview->toolTip().contains("sky")) << c.preview->toolTip().toStdString();
    // The keyboard stays with the list. (A compositor without a keyboard,
    // as here, may activate no window.)
    if (QGuiApplication::focusWindow() == window->windowHandle()) {
        EXPECT_EQ(QApplication::focusWidget(), c.list);
    }

    // It follows the selection. (A compositor without a keyboard, as here,
    // activates no window, so leaving the list is tried under openbox.)
    ASSERT_TRUE(previewRow(*window, 1));
    EXPECT_EQ(c.preview->windowTitle(), "grass");
    EXPECT_EQ(c.preview->size(), QSize(16, 16));
    if (QGuiApplication::focusWindow() == window->windowHandle()) {
        EXPECT_EQ(QApplication::focusWidget(), c.list);
    }
}

TEST_F(WaylandTest, ThePreviewsMenuSavesItsPictureAndTheFindWindowFinds)
{
    window->openArchive(QString::fromStdString(archive));
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    c.list->setFocus();
    ASSERT_TRUE(previewRow(*window, 0));

    // Its menu shows, and saves.
    FileChooser::answerNextWith([&](QFileDialog &) { return QString::fromStdString(dir.file("sky.png")); });
    ShownMenu shown;
    answerNextMenu(QStringLiteral("SavePreviewAction"), shown);
    const QPoint at = c.preview->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, c.preview->mapToGlobal(at));
    QApplication::sendEvent(c.preview, &rightClick);
    EXPECT_EQ(shown.objectName, "PreviewMenu");
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(dir.file("sky.png")); }));

    window->findChild<QAction *>(QStringLiteral("FindInArchiveAction"))->trigger();
    FindWindow *found = window->findWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(found));
    found->findIn(nullptr);
    EXPECT_TRUE(waitFor([&] { return found->statusText().startsWith("3 of 3 files"); })) << found->statusText().toStdString();
}
