// Where rips go: beside the archive, into a folder chosen once, into a
// folder asked for one rip, and elsewhere when the archive's folder cannot
// be written.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filechooser.h"
#include "ui/mainwindow.h"
#include "ui/ripdestination.h"
#include "ui/ripprogressdialog.h"
#include "ui/ripsession.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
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

class RipDestinationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.file("game"));
        archive = dir.write("game/quarn.rez", rezwriter::buildArchive(layout()));
        makeWindow();
    }

    static DirLayout layout()
    {
        return {"", {{"readme", "", "hello"}}, {DirLayout{"textures", {{"sky", "DTX", "sky"}}, {}}}};
    }

    void makeWindow()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
    }

    QAction *action(const char *name) const
    {
        return window->findChild<QAction *>(QLatin1String(name));
    }

    // The next folder dialog is answered with `folder`; its title is kept.
    void answerFolder(const std::string &folder)
    {
        FileChooser::answerNextWith([this, folder](QFileDialog &dialog) {
            asked << dialog.windowTitle();
            EXPECT_EQ(dialog.objectName(), "RipFolderDialog");
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            return QString::fromStdString(folder);
        });
    }

    // Right-clicks the tree's root and chooses `actionName` of its menu.
    void fromTreeMenu(const QString &actionName)
    {
        ShownMenu shown;
        answerNextMenu(actionName, shown);
        rightClick(c.tree, c.tree->model()->index(0, 0));
        EXPECT_TRUE(shown.enabled.contains(actionName)) << shown.enabled.join(' ').toStdString();
    }

    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
    QStringList asked; // the titles of the folder dialogs answered
};

} // namespace

TEST_F(RipDestinationTest, RipToAsksForTheFolderOfThatRipAlone)
{
    openThroughDialog(*window, archive);
    fs::create_directories(dir.file("elsewhere"));
    answerFolder(dir.file("elsewhere"));
    fromTreeMenu(QStringLiteral("RipArchiveToAction"));
    // The progress window names the folder from the start.
    auto *progress = window->findChild<RipProgressDialog *>(QStringLiteral("RipProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->labelText().startsWith(QString::fromStdString("Ripping into " + dir.file("elsewhere"))))
        << progress->labelText().toStdString();
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(asked, QStringList{"Rip To"});
    EXPECT_EQ(readFile(dir.file("elsewhere/readme.")), "hello");
    EXPECT_EQ(readFile(dir.file("elsewhere/textures/sky.DTX")), "sky");
    EXPECT_FALSE(fs::exists(dir.file("game/readme.")));

    // A cancel rips nothing; the next plain rip goes beside the archive again.
    FileChooser::answerNextWith([](QFileDialog &) { return QString(); });
    fromTreeMenu(QStringLiteral("RipDirectoryToAction"));
    EXPECT_FALSE(window->isRipping());
    fromTreeMenu(QStringLiteral("RipArchiveAction"));
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(dir.file("game/textures/sky.DTX")), "sky");
}

TEST_F(RipDestinationTest, AChosenRipFolderTakesEveryRipAndIsRemembered)
{
    // The open button's menu holds the setting, beside the archive at first.
    RipDestination *destination = window->findChild<RipDestination *>();
    ASSERT_NE(destination, nullptr);
    EXPECT_TRUE(action("RipBesideArchiveAction")->isChecked());
    EXPECT_FALSE(action("RipIntoChosenFolderAction")->isVisible());
    ShownMenu shown;
    fs::create_directories(dir.file("mods"));
    answerFolder(dir.file("mods"));
    answerNextMenu(QStringLiteral("ChooseRipFolderAction"), shown);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), c.openButton->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(c.openButton, &menuKey);
    EXPECT_EQ(shown.objectName, "RecentMenu");
    EXPECT_TRUE(shown.enabled.contains("RipBesideArchiveAction")) << shown.enabled.join(' ').toStdString();
    EXPECT_EQ(asked, QStringList{"Choose Rip Folder"});
    EXPECT_TRUE(action("RipIntoChosenFolderAction")->isChecked());
    EXPECT_EQ(action("RipIntoChosenFolderAction")->text(), QString::fromStdString("Rip Into " + dir.file("mods")));
    EXPECT_EQ(destination->chosenFolder(), dir.file("mods"));

    // A bulk rip and Rip It! both go there, the directories mirrored.
    openThroughDialog(*window, archive);
    fromTreeMenu(QStringLiteral("RipArchiveAction"));
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(dir.file("mods/textures/sky.DTX")), "sky");
    fs::remove_all(dir.file("mods/textures"));
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    selectRow(*window, 0);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(dir.file("mods/textures/sky.DTX")), "sky");
    EXPECT_FALSE(fs::exists(dir.file("game/textures")));

    // The next run remembers it; going back beside the archive is remembered too.
    window.reset();
    makeWindow();
    EXPECT_TRUE(action("RipIntoChosenFolderAction")->isChecked());
    EXPECT_EQ(window->findChild<RipDestination *>()->chosenFolder(), dir.file("mods"));
    action("RipBesideArchiveAction")->trigger();
    window.reset();
    makeWindow();
    EXPECT_TRUE(action("RipBesideArchiveAction")->isChecked());
    EXPECT_TRUE(action("RipIntoChosenFolderAction")->isVisible()); // still offered
    EXPECT_EQ(window->findChild<RipDestination *>()->chosenFolder(), "");
    openThroughDialog(*window, archive);
    fromTreeMenu(QStringLiteral("RipArchiveAction"));
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(dir.file("game/textures/sky.DTX")), "sky");
}

// A game installed where the user cannot write: its folder is a read-only
// mount here (even root cannot write there), made by rez mount.
TEST_F(RipDestinationTest, AnArchiveFolderThatCannotBeWrittenAsksForAnother)
{
    if (!fs::exists("/dev/fuse") || runTool(dir, "command -v fusermount3").status != 0)
        GTEST_SKIP() << "no FUSE here: no read-only folder to rip from";
    const std::string inner = readFile(archive);
    dir.write("outer.rez", rezwriter::buildArchive(DirLayout{"", {}, {DirLayout{"game", {{"quarn", "REZ", inner}}, {}}}}));
    fs::create_directories(dir.file("mnt"));
    ASSERT_EQ(runTool(dir, std::string(REZ_PATH) + " mount outer.rez mnt").status, 0);
    const auto unmount = qScopeGuard([&] { runTool(dir, "fusermount3 -u -z mnt"); });
    EXPECT_FALSE(RipDestination::isWritable(dir.file("mnt/game")));
    EXPECT_TRUE(RipDestination::isWritable(dir.file("game")));

    openThroughDialog(*window, dir.file("mnt/game/quarn.REZ"));
    ASSERT_NE(window->archives(), nullptr);
    fs::create_directories(dir.file("rips"));
    answerFolder(dir.file("rips"));
    fromTreeMenu(QStringLiteral("RipArchiveAction"));
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(asked, QStringList{QString::fromStdString(dir.file("mnt/game") + " cannot be written: Rip To")});
    EXPECT_EQ(readFile(dir.file("rips/textures/sky.DTX")), "sky");

    // Rip It! asks as well; a cancel rips nothing and tells nothing is wrong.
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    selectRow(*window, 0);
    FileChooser::answerNextWith([](QFileDialog &) { return QString(); });
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    EXPECT_FALSE(window->isRipping());
    EXPECT_FALSE(FileChooser::standInWaits());
}
