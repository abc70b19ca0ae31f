// The main window over archives in load order: the merged tree and list,
// and every read of a file going to the archive it comes from.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/directorymodel.h"
#include "ui/filechooser.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"
#include "ui/uitext.h"
#include "ui/rootcaptiondelegate.h"
#include "ui/previewwindow.h"
#include "ui/recentmenu.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// A texture of one colour (red in the high byte), 2 x 1.
std::string plain(std::uint32_t colour)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = colour;
    return rezwriter::makeDtx(2, 1, palette, "\x01\x01");
}

class StackWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base, a patch replacing its sky (the name in other letters)
        // and adding a file, a mod replacing the door and adding a folder.
        base = dir.write("base.rez",
                         rezwriter::buildArchive(DirLayout{
                             "",
                             {{"readme", "TXT", "base readme"}},
                             {DirLayout{"textures", {{"sky", "DTX", plain(0x0000FF)}, {"wall", "DTX", plain(0x00FF00)}}, {}},
                              DirLayout{"sounds", {{"door", "WAV", "base door"}}, {}}}}));
        patch = dir.write("patch.rez",
                          rezwriter::buildArchive(DirLayout{
                              "",
                              {},
                              {DirLayout{"TEXTURES", {{"SKY", "DTX", plain(0xFF0000)}, {"moon", "DTX", plain(0xFFFFFF)}}, {}}}}));
        mod = dir.write("mod.rez", rezwriter::buildArchive(DirLayout{
                                       "",
                                       {},
                                       {DirLayout{"sounds", {{"door", "WAV", "mod door"}}, {}},
                                        DirLayout{"mymod", {{"notes", "TXT", "mod notes"}}, {}}}}));
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
    }

    // A directory below the root, found as a user finds it: in the tree.
    const DirectoryNode *folder(const std::string &name) const
    {
        const QAbstractItemModel *model = c.tree->model();
        const QModelIndex root = model->index(0, 0);
        for (int row = 0; row < model->rowCount(root); ++row)
            if (model->index(row, 0, root).data().toString() == QString::fromStdString(name))
                return DirectoryModel::nodeOf(model->index(row, 0, root));
        return nullptr;
    }

    // The list's rows as "NAME.TAG | ARCHIVE", with the tooltip when there is one.
    QStringList listed() const
    {
        QStringList rows;
        for (int row = 0; row < c.listModel->rowCount(); ++row) {
            QString text = c.listModel->index(row, FileListModel::NameColumn).data().toString() + " | "
                           + c.listModel->index(row, FileListModel::ArchiveColumn).data().toString();
            const QString tip = c.listModel->index(row, FileListModel::NameColumn).data(Qt::ToolTipRole).toString();
            if (!tip.isEmpty())
                text += " | " + tip;
            rows << text;
        }
        return rows;
    }

    TempDir dir;
    std::string base, patch, mod;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

TEST_F(StackWindowTest, TheTreeAndTheListShowTheMergedView)
{
    window->openArchives({QString::fromStdString(base), QString::fromStdString(patch), QString::fromStdString(mod)});
    ASSERT_NE(window->archives(), nullptr);
    ASSERT_EQ(window->archives()->count(), 3);

    // The root is named by the archive on top; its tooltip lists them all.
    const QModelIndex root = c.tree->model()->index(0, 0);
    EXPECT_EQ(root.data().toString(), QString::fromStdString(mod + " (+2 below)"));
    EXPECT_EQ(root.data(Qt::ToolTipRole).toString(), QString::fromStdString(base + "\n" + patch + "\n" + mod));
    // In a narrow tree the folders are elided, never the top archive's name.
    struct ShownText : RootCaptionDelegate {
        QString of(QTreeView *view, const QModelIndex &index) const
        {
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.widget = view;
            option.rect = view->visualRect(index);
            initStyleOption(&option, index);
            return option.text;
        }
    } shownText;
    c.tree->resize(c.tree->fontMetrics().horizontalAdvance(QStringLiteral("/mod.rez (+2 below)")) + 90, 300);
    const QString shown = shownText.of(c.tree, root);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/mod.rez (+2 below)")) && shown.contains(QChar(0x2026)))
        << shown.toStdString();
    EXPECT_EQ(shownText.of(c.tree, c.tree->model()->index(0, 0, root)), "textures");
    QStringList folders;
    for (int row = 0; row < c.tree->model()->rowCount(root); ++row)
        folders << c.tree->model()->index(row, 0, root).data().toString();
    EXPECT_EQ(folders, QStringList({"textures", "sounds", "mymod"}));

    // A third column names each file's archive; a file that replaces
    // others is marked and says whose.
    EXPECT_EQ(c.listModel->columnCount(), 3);
    EXPECT_EQ(c.listModel->headerData(FileListModel::ArchiveColumn, Qt::Horizontal).toString(), "Archive");
    ASSERT_TRUE(listDirectory(*window, folder("textures")));
    EXPECT_EQ(listed(), QStringList({"SKY.DTX | patch.rez | Replaces the version in base.rez", "wall.DTX | base.rez",
                                     "moon.DTX | patch.rez"}));
    const QImage marked = c.listModel->index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    const QImage plainIcon = c.listModel->index(2, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    EXPECT_NE(marked, plainIcon);
    ASSERT_TRUE(listDirectory(*window, folder("sounds")));
    EXPECT_EQ(listed(), QStringList({"door.WAV | mod.rez | Replaces the version in base.rez"}));

    // One archive alone: two columns, no marks, as ever.
    window->openArchive(QString::fromStdString(base));
    EXPECT_EQ(c.listModel->columnCount(), 2);
    EXPECT_EQ(c.tree->model()->index(0, 0).data().toString(), QString::fromStdString(base));
    ASSERT_TRUE(listDirectory(*window, folder("textures")));
    EXPECT_EQ(c.listModel->index(0, 0).data(Qt::ToolTipRole), QVariant());
}

TEST_F(StackWindowTest, RipsAndPreviewsReadEachFileFromItsOwnArchive)
{
    window->openArchives({QString::fromStdString(base), QString::fromStdString(patch), QString::fromStdString(mod)});

    // The preview of the replaced texture is the patch's.
    ASSERT_TRUE(listDirectory(*window, folder("textures")));
    c.list->setFocus();
    ASSERT_TRUE(previewRow(*window, 0));
    EXPECT_EQ(c.preview->picture().colorGrid[0][0], 0x0000FFu); // red, as blue, green, red: the patch's

    // Rip It! of the replaced sound writes the mod's bytes beside the base.
    ASSERT_TRUE(listDirectory(*window, folder("sounds")));
    selectRow(*window, 0);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "mod door");

    // The whole stack's rip: the game's view, beside the base.
    fs::remove_all(dir.file("sounds"));
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(&window->archives()->tree().root());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("readme.TXT")), "base readme");
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "mod door");
    EXPECT_EQ(readFile(dir.file("mymod/notes.TXT")), "mod notes");
    EXPECT_EQ(readFile(dir.file("textures/SKY.DTX")), plain(0xFF0000));
    EXPECT_EQ(readFile(dir.file("textures/wall.DTX")), plain(0x00FF00));
    EXPECT_FALSE(fs::exists(dir.file("textures/sky.DTX")));

    // Once an archive of the stack has changed on disk, nothing is read.
    rezwriter::writeFile(mod, rezwriter::buildArchive(DirLayout{"", {{"x", "DAT", "other"}}, {}}));
    ASSERT_TRUE(listDirectory(*window, folder("sounds")));
    selectRow(*window, 0);
    ShownBox report;
    dismissNextMessageBox(report);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !report.text.isEmpty(); }));
    EXPECT_TRUE(report.text.contains(QString::fromStdString(ArchiveChangedText))) << report.text.toStdString();
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "mod door");
}

TEST_F(StackWindowTest, AnArchiveIsStackedOnceHoweverItIsNamed)
{
    window->openArchive(QString::fromStdString(base));
    const std::string link = dir.file("again.rez");
    fs::create_symlink(base, link);
    const struct {
        const char *name;
        std::function<void()> ask;
        std::string named;
    } cases[] = {
        {"added on top",
         [&] {
             FileChooser::answerNextWith([&](QFileDialog &) { return QString::fromStdString(link); });
             window->findChild<QAction *>(QStringLiteral("AddArchiveAction"))->trigger();
         },
         link},
        {"named twice on the command line",
         [&] { window->openArchives({QString::fromStdString(patch), QString::fromStdString(patch)}); }, patch},
    };
    for (const auto &c : cases) {
        ShownBox shown;
        dismissNextMessageBox(shown);
        c.ask();
        EXPECT_EQ(shown.objectName, "SameArchiveMessage") << c.name;
        EXPECT_EQ(shown.text.toStdString(), c.named + " is in the stack already: an archive is loaded once.") << c.name;
        ASSERT_NE(window->archives(), nullptr);
        EXPECT_EQ(window->archives()->count(), 1) << c.name;
        EXPECT_EQ(window->archives()->base().path(), base) << c.name;
    }
}

TEST_F(StackWindowTest, ArchivesAreAddedRemovedDroppedAndRemembered)
{
    window->openArchive(QString::fromStdString(base));
    // Taking one out of one is not offered; of several it opens the rest.
    auto *removeMenu = window->findChild<QMenu *>(QStringLiteral("RemoveArchiveMenu"));
    ASSERT_NE(removeMenu, nullptr);
    EXPECT_FALSE(removeMenu->menuAction()->isEnabled());
    window->openArchives({QString::fromStdString(base), QString::fromStdString(patch), QString::fromStdString(mod)});
    ASSERT_TRUE(removeMenu->menuAction()->isEnabled());
    ASSERT_TRUE(listDirectory(*window, folder("sounds")));
    emit removeMenu->aboutToShow();
    ASSERT_EQ(removeMenu->actions().size(), 3);
    EXPECT_EQ(removeMenu->actions()[1]->text(), QString::fromStdString(patch));
    removeMenu->actions()[1]->trigger();
    ASSERT_EQ(window->archives()->count(), 2);
    EXPECT_EQ(window->archives()->archive(1).path(), mod);
    // The directory shown is still there: it stays selected, and is listed.
    ASSERT_NE(window->selectedNode(), nullptr);
    EXPECT_EQ(window->selectedNode(), folder("sounds"));
    EXPECT_TRUE(waitFor([&] { return c.listModel->entries() == &folder("sounds")->entries(); }));

    // Several files dropped are stacked in the order of their names.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(patch)), QUrl::fromLocalFile(QString::fromStdString(base)),
                   QUrl::fromLocalFile(QString::fromStdString(mod))});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    ASSERT_EQ(window->archives()->count(), 3);
    EXPECT_EQ(window->archives()->archive(0).path(), base);
    EXPECT_EQ(window->archives()->archive(1).path(), mod);
    EXPECT_EQ(window->archives()->archive(2).path(), patch);

    // The recent archives hold the whole stack as one entry, shown by its top.
    window->openArchive(QString::fromStdString(base));
    auto *recent = window->findChild<RecentMenu *>(QStringLiteral("RecentMenu"));
    ASSERT_NE(recent, nullptr);
    recent->refresh();
    QAction *stack = nullptr;
    for (QAction *item : recent->actions())
        if (item->text() == QString::fromStdString(patch + " (+2 below)"))
            stack = item;
    ASSERT_NE(stack, nullptr);
    // Plain text, whatever the names hold.
    EXPECT_EQ(stack->toolTip(), plainToolTip(QString::fromStdString(base + "\n" + mod + "\n" + patch)));
    stack->trigger();
    ASSERT_EQ(window->archives()->count(), 3);
    EXPECT_EQ(window->archives()->archive(2).path(), patch);
}

} // namespace

// The window merges a directory when it first shows it: browsed through the
// tree alone, each list is the merged one, and a file says whose versions
// it replaces, here in another directory of its path.
TEST_F(StackWindowTest, EachDirectoryIsMergedWhenTheTreeShowsIt)
{
    const std::string twins = dir.write(
        "twins.rez",
        rezwriter::buildArchive(DirLayout{
            "",
            {},
            {DirLayout{"data", {}, {DirLayout{"maps", {}, {}}, DirLayout{"MAPS", {{"one", "MAP", "base one"}}, {}}}}}}));
    const std::string over = dir.write(
        "over.rez", rezwriter::buildArchive(DirLayout{
                        "", {}, {DirLayout{"DATA", {}, {DirLayout{"Maps", {{"ONE", "map", "patch one"}}, {}}}}}}));
    window->openArchives({QString::fromStdString(twins), QString::fromStdString(over)});
    ASSERT_NE(window->archives(), nullptr);

    QAbstractItemModel *model = c.tree->model();
    const QModelIndex data = model->index(0, 0, model->index(0, 0));
    ASSERT_EQ(model->rowCount(data), 2);
    const QModelIndex maps = model->index(0, 0, data);
    EXPECT_EQ(maps.data().toString(), "maps");
    ASSERT_TRUE(listDirectory(*window, DirectoryModel::nodeOf(maps)));
    EXPECT_EQ(listed(), QStringList({"ONE.map | over.rez | Replaces the version in twins.rez"}));
    ASSERT_TRUE(listDirectory(*window, DirectoryModel::nodeOf(model->index(1, 0, data))));
    EXPECT_EQ(listed(), QStringList());

    // A rip of the directory reads all below it merged.
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    window->ripDirectory(DirectoryModel::nodeOf(maps));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("data/maps/ONE.map")), "patch one");
}

// Archives on top are read beside the first: one that cannot be read, or is
// no archive, is told as when they were read one by one.
TEST_F(StackWindowTest, AnArchiveOnTopThatCannotBeReadOpensNone)
{
    ShownBox shown;
    dismissNextMessageBox(shown);
    window->openLater({QString::fromStdString(base), QString::fromStdString(dir.file("gone.rez"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.text.isEmpty(); }, 10000));
    EXPECT_EQ(shown.objectName, "ErrorReport");
    EXPECT_EQ(shown.text.toStdString(), "File not found: " + dir.file("gone.rez") + ".");
    EXPECT_EQ(window->archives(), nullptr);

    const std::string text = dir.write("notes.rez", "just some notes, no archive");
    dismissNextMessageBox(shown);
    shown = {};
    window->openLater({QString::fromStdString(base), QString::fromStdString(text), QString::fromStdString(patch)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.text.isEmpty(); }, 10000));
    EXPECT_EQ(shown.objectName, "NotRezMessage");
    EXPECT_EQ(shown.informativeText, QString::fromStdString(text));
    EXPECT_EQ(window->archives(), nullptr);
}
