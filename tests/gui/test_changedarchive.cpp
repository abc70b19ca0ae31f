// An archive replaced, cut short or removed on disk after it was opened:
// every surface that reads entry bytes refuses, says so where the user
// looks, and writes nothing from the file that is there now.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "ui/previewwindow.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filelistmodel.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"
#include "ui/soundplayer.h"

#include <QAction>
#include <QListView>
#include <QMimeData>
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

// Opens an archive, alters its file on disk, then works the main and Find windows, expecting this
// one message wherever entry bytes are needed. The first test does so for a replaced, a shortened
// and a removed file, each with a new folder and window. It goes from the preview through sound,
// rips and drag to thumbnails, and ends by listing the folder. The second replaces the archive,
// sees the refusal, and expects a reload to bring back the directory and its preview.
const QString Changed = QStringLiteral("The archive has changed on disk since it was opened. Open it again.");

std::string texture()
{
    // Each of the 64 pixels is palette index 1, the one colour set here.
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0x3060F0;
    return rezwriter::makeDtx(8, 8, palette, std::string(64, '\x01'));
}

// List rows, in the order of the entries in layout(); the two have to change together.
enum Row { Sky, Door };

// Only the sound's bytes vary. Two texts of equal length therefore give archives of equal size,
// which the first case needs.
DirLayout layout(const std::string &doorBytes)
{
    return DirLayout{"", {}, {DirLayout{"textures", {{"sky", "DTX", texture()}, {"door", "WAV", doorBytes}}, {}}}};
}

} // namespace

TEST(ChangedArchiveTest, EveryReaderOfEntryBytesRefusesAndWritesNothing)
{
    // `removed` says whether an archive is still there at the end, for the last check of the
    // folder.
    const struct {
        const char *name;
        std::function<void(const TempDir &dir, const std::string &archive)> change;
        bool removed;
    } cases[] = {
        {"same size, new bytes",
         [](const TempDir &dir, const std::string &archive) {
             // Guards the case itself: if the sizes differed, it would no longer show that a
             // change of bytes alone is noticed.
             ASSERT_EQ(rezwriter::buildArchive(layout("RIFF door, again")).size(), fs::file_size(archive));
             // The rename takes new.rez away as it replaces the archive, so the folder still holds
             // a single file.
             fs::rename(dir.write("new.rez", rezwriter::buildArchive(layout("RIFF door, again"))), archive);
         },
         false},
        {"shorter", [](const TempDir &, const std::string &archive) { fs::resize_file(archive, fs::file_size(archive) / 2); },
         false},
        {"removed", [](const TempDir &, const std::string &archive) { fs::remove(archive); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(layout("RIFF door, first")));
        MainWindow window;
        ASSERT_TRUE(showActive(&window));
        const Controls controls = controlsOf(window);
        openThroughDialog(window, archive);
        ASSERT_NE(window.archives(), nullptr);
        ASSERT_TRUE(listDirectory(window, window.archives()->tree().root().child(0)));
        controls.list->setFocus();
        // Done only after the directory is listed, so the rows are there to act on while their
        // bytes no longer match.
        c.change(dir, archive);

        // The preview, then the sound: in the status line.
        ASSERT_TRUE(previewRow(window, Sky));
        EXPECT_FALSE(controls.preview->isVisible());
        EXPECT_EQ(window.statusText(), Changed);
        QSignalSpy stopped(window.findChild<SoundPlayer *>(), &SoundPlayer::stopped);
        selectRow(window, Door);
        QTest::keyClick(controls.list, Qt::Key_Space);
        // The signal may have come during the key press, and wait() sees only later ones, so the
        // count is looked at first.
        ASSERT_TRUE(stopped.count() == 1 || stopped.wait());
        EXPECT_EQ(stopped.first().first().toString(), Changed);
        EXPECT_EQ(window.statusText(), Changed);

        // The single rip, the bulk rip and a drag: in the error report.
        const struct {
            const char *name;
            std::function<void()> start;
        } commands[] = {
            {"Rip It!", [&] { controls.ripButton->click(); }},
            {"Rip Whole Archive", [&] { window.findChild<QAction *>(QStringLiteral("RipArchiveAction"))->trigger(); }},
            {"a drag of the list's row",
             [&] {
                 // Asks the model for the drag's data directly, as a view does when a drag starts.
                 // The caller owns what mimeData() returns, hence the unique_ptr.
                 std::unique_ptr<QMimeData> offered(controls.listModel->mimeData({controls.listModel->index(Sky, 0)}));
                 EXPECT_FALSE(offered);
             }},
        };
        // The sound check left Door selected; the rip is to act on the texture.
        selectRow(window, Sky);
        for (const auto &command : commands) {
            ShownBox shown;
            // Set up before the command starts, since the report may open while start() is still
            // running.
            dismissNextMessageBox(shown);
            command.start();
            ASSERT_TRUE(waitFor([&] { return !shown.objectName.isEmpty(); })) << command.name;
            EXPECT_EQ(shown.objectName, "ErrorReport") << command.name;
            EXPECT_EQ(shown.text, Changed) << command.name;
        }
        EXPECT_FALSE(window.isRipping());

        // A thumbnail in the Find window: in its own status line.
        FindWindow *find = window.findWindow();
        find->findIn(nullptr);
        ASSERT_TRUE(waitFor([&] { return !find->isFinding(); }));
        // The find has ended by now; turning thumbnails on is what makes the window read the
        // texture.
        find->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->setChecked(true);
        EXPECT_TRUE(waitFor([&] { return find->statusText() == Changed; })) << find->statusText().toStdString();

        // A leftover of any command, even an empty folder, would show up in this list.
        EXPECT_EQ(filesUnder(dir.path()), c.removed ? std::vector<std::string>{} : std::vector<std::string>{archive});
    }
}

TEST(ChangedArchiveTest, ReloadReadsTheArchiveAgainAndKeepsTheDirectoryShown)
{
    TempDir dir;
    const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(layout("RIFF door, first")));
    MainWindow window;
    ASSERT_TRUE(showActive(&window));
    const Controls controls = controlsOf(window);
    window.openArchive(QString::fromStdString(archive));
    ASSERT_TRUE(listDirectory(window, window.archives()->tree().root().child(0)));
    // A game update: the archive replaced, with a file more in the folder shown.
    const DirLayout updated{"", {}, {DirLayout{"textures", {{"sky", "DTX", texture()}, {"door", "WAV", "RIFF door, new"},
                                                            {"rain", "WAV", "RIFF rain"}}, {}}}};
    // The window still holds the old tree; the preview below proves that it refuses before the
    // reload.
    fs::rename(dir.write("new.rez", rezwriter::buildArchive(updated)), archive);
    ASSERT_TRUE(previewRow(window, Sky));
    EXPECT_EQ(window.statusText(), Changed);

    controls.tree->setFocus();
    QTest::keyClick(controls.tree, Qt::Key_F5);
    // The tree is fetched anew on each try, because the reload replaces it. The count goes from 2
    // to 3 when the new one is in place.
    ASSERT_TRUE(waitFor([&] { return window.archives()->tree().root().child(0)->entries().count() == 3; }));
    const DirectoryNode *textures = window.archives()->tree().root().child(0);
    // Compares addresses, so the selection must have moved to the new tree's node, not just to one
    // of the same name.
    EXPECT_EQ(window.selectedNode(), textures);
    EXPECT_TRUE(waitFor([&] { return controls.listModel->rowCount() == 3; }));
    EXPECT_TRUE(previewRow(window, Sky));
    EXPECT_TRUE(controls.preview->isVisible());
}
