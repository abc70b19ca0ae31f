#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "find/pathpattern.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/directorymodel.h"
#include "ui/filelistmodel.h"
#include "ui/findresultsmodel.h"
#include "ui/findselection.h"
#include "ui/findwindow.h"
#include "ui/findworker.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"
#include "ui/settings.h"
#include "ui/thumbnailcache.h"
#include "ui/thumbnaildelegate.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTableView>
#include <QTreeView>
#include <QUrl>

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// A texture of `width` x `height`, its left half red and its right blue.
std::string halves(int width, int height)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF0000;
    palette[2] = 0x0000FF;
    std::string indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices += x < width / 2 ? '\x01' : '\x02';
    return rezwriter::makeDtx(width, height, palette, indices);
}

// The archive of most tests: 8 files (and an entry that is none) in four
// directories, one of them of 1.2 MB.
DirLayout sample()
{
    DirLayout walls{"walls",
                    {{"brick01", "DTX", halves(200, 100)},
                     {"Brick02", "PCX", "pcx bytes"},
                     {"WALLPAPER", "txt", std::string(1'200'000, 'w')}},
                    {}};
    DirLayout sky{"sky", {{"dusk", "DTX", halves(4, 2)}}, {}};
    DirLayout sounds{"sounds", {{"door", "WAV", "door bytes"}, {"wallhit", "WAV", "hit bytes"}}, {}};
    DirLayout other{"other", {{"door", "WAV", "another door"}}, {}};
    return DirLayout{"", {{"readme", "", "read me"}, {"odd", "", "", 7}}, {DirLayout{"textures", {}, {walls, sky}}, sounds, other}};
}

class FindWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = open(sample(), "quarn.rez");
        tree = archive->sharedTree();
        window = std::make_unique<FindWindow>();
        window->setArchives(stackOf(archive));
        window->findIn(nullptr);
        ASSERT_TRUE(showActive(window.get()));
        query = window->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
        rows = window->findChild<QTableView *>(QStringLiteral("FindResults"));
        grid = window->findChild<QListView *>(QStringLiteral("FindThumbnails"));
        model = qobject_cast<FindResultsModel *>(rows->model());
        ASSERT_TRUE(query && rows && grid && model);
        ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
        ASSERT_EQ(model->rowCount(), 8);
    }

    std::shared_ptr<const OpenArchive> open(const DirLayout &layout, const std::string &name)
    {
        const std::string path = dir.write(name, rezwriter::buildArchive(layout));
        return openAndDump(path).archive;
    }

    // The rows' paths, one a line, as the Folder and Name columns show them.
    std::string shown() const
    {
        std::string text;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString folder = model->index(row, FindResultsModel::FolderColumn).data().toString();
            const QString name = model->index(row, FindResultsModel::NameColumn).data().toString();
            text += (folder == "/" ? name : folder + '/' + name).toStdString() + '\n';
        }
        return text;
    }

    // Types `text` into the query over what is there, and waits until the
    // results for it are shown.
    bool find(const QString &text)
    {
        query->setFocus();
        query->selectAll();
        if (text.isEmpty())
            QTest::keyClick(query, Qt::Key_Delete);
        else
            QTest::keyClicks(query, text);
        return waitFor([&] { return !window->isFinding(); });
    }

    void click(int row, Qt::KeyboardModifiers modifiers = {}, QAbstractItemView *view = nullptr)
    {
        view = view ? view : rows;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                          view->visualRect(model->index(row, 0)).center());
    }

    TempDir dir;
    std::shared_ptr<const OpenArchive> archive;
    std::shared_ptr<const DirectoryTree> tree;
    std::unique_ptr<FindWindow> window;
    QLineEdit *query = nullptr;
    QTableView *rows = nullptr;
    QListView *grid = nullptr;
    FindResultsModel *model = nullptr;
};

} // namespace

TEST_F(FindWindowTest, ResultsFollowTheQueryAndTheStatusLineCountsThem)
{
    EXPECT_EQ(window->objectName(), "FindWindow");
    EXPECT_EQ(window->windowTitle(), "Find in Archive");
    EXPECT_EQ(query->placeholderText(), "Name or pattern, e.g. brick or *.WAV");
    const struct {
        const char *query;
        const char *paths;
        const char *status;
    } cases[] = {
        {"", "readme.\ntextures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"
             "textures/sky/dusk.DTX\nsounds/door.WAV\nsounds/wallhit.WAV\nother/door.WAV\n",
         "8 of 8 files"},
        {"wall", "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"
                 "sounds/wallhit.WAV\n",
         "4 of 8 files"},
        {"WALLS/B", "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\n", "2 of 8 files"},
        {"*.dtx", "textures/walls/brick01.DTX\ntextures/sky/dusk.DTX\n", "2 of 8 files"},
        {"door*", "", "0 of 8 files"},
        {"*/door.*", "sounds/door.WAV\nother/door.WAV\n", "2 of 8 files"},
        {"textures/wall?", "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n",
         "3 of 8 files"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(find(c.query)) << c.query;
        EXPECT_EQ(shown(), c.paths) << c.query;
        EXPECT_EQ(window->statusText(), c.status) << c.query;
    }
    // The name's icon is the list's; sizes are right-aligned.
    ASSERT_TRUE(find("brick01"));
    EXPECT_FALSE(model->index(0, FindResultsModel::NameColumn).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(model->index(0, FindResultsModel::SizeColumn).data().toString(), QString::number(1068 + 200 * 100));
    EXPECT_EQ(model->index(0, FindResultsModel::SizeColumn).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(model->index(0, FindResultsModel::TypeColumn).data().toString(), "DTX");
    ASSERT_TRUE(find("readme"));
    EXPECT_EQ(model->index(0, FindResultsModel::FolderColumn).data().toString(), "/");
}

TEST_F(FindWindowTest, HeaderClicksSortAscendingThenDescending)
{
    auto names = [&] {
        QStringList list;
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, FindResultsModel::NameColumn).data().toString();
        return list.join(' ');
    };
    auto clickHeader = [&](int column) {
        QHeaderView *header = rows->horizontalHeader();
        const std::string before = shown();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        return waitFor([&] { return shown() != before; });
    };
    EXPECT_EQ(names(), "readme. brick01.DTX Brick02.PCX WALLPAPER.txt dusk.DTX door.WAV wallhit.WAV door.WAV");
    ASSERT_TRUE(clickHeader(FindResultsModel::NameColumn));
    EXPECT_EQ(names(), "brick01.DTX Brick02.PCX door.WAV door.WAV dusk.DTX readme. wallhit.WAV WALLPAPER.txt");
    EXPECT_EQ(rows->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    ASSERT_TRUE(clickHeader(FindResultsModel::NameColumn));
    EXPECT_EQ(names(), "WALLPAPER.txt wallhit.WAV readme. dusk.DTX door.WAV door.WAV Brick02.PCX brick01.DTX");
    EXPECT_EQ(rows->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    ASSERT_TRUE(clickHeader(FindResultsModel::SizeColumn));
    EXPECT_EQ(names(), "readme. Brick02.PCX wallhit.WAV door.WAV door.WAV dusk.DTX brick01.DTX WALLPAPER.txt");
    // A new query keeps the order.
    ASSERT_TRUE(find("door"));
    EXPECT_EQ(shown(), "sounds/door.WAV\nother/door.WAV\n");
    ASSERT_TRUE(clickHeader(FindResultsModel::FolderColumn));
    EXPECT_EQ(shown(), "other/door.WAV\nsounds/door.WAV\n");
}

TEST_F(FindWindowTest, ExtendedSelectionIsCountedInTheStatusLine)
{
    rows->setFocus();
    const struct {
        const char *action;
        std::function<void()> act;
        const char *status;
    } steps[] = {
        {"click", [&] { click(1); }, "8 of 8 files; 1 selected, 20.6 kB"},
        {"shift+click", [&] { click(3, Qt::ShiftModifier); }, "8 of 8 files; 3 selected, 1.2 MB"},
        {"ctrl+click", [&] { click(6, Qt::ControlModifier); }, "8 of 8 files; 4 selected, 1.2 MB"},
        {"ctrl+click on a selected row", [&] { click(3, Qt::ControlModifier); }, "8 of 8 files; 3 selected, 20.6 kB"},
        {"click", [&] { click(2); }, "8 of 8 files; 1 selected, 9 bytes"},
        {"shift+down", [&] { QTest::keyClick(rows, Qt::Key_Down, Qt::ShiftModifier); },
         "8 of 8 files; 2 selected, 1.1 MB"},
        {"ctrl+A", [&] { QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier); }, "8 of 8 files; 8 selected, 1.2 MB"},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_TRUE(waitFor([&] { return window->statusText() == step.status; }))
            << step.action << ": " << window->statusText().toStdString();
    }

    // Rip Selected asks for them in the archive's order, whatever the rows'.
    std::vector<std::vector<EntryRef>> asked;
    QObject::connect(window.get(), &FindWindow::ripRequested, window.get(),
            [&](const std::vector<EntryRef> &entries, BulkPlan::Pictures pictures) {
                asked.push_back(entries);
                EXPECT_EQ(pictures, BulkPlan::Pictures::None);
            });
    QTest::keyClick(rows, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked.front().size(), 8u);
    EXPECT_EQ(asked.front().front().entry().name.view(), "readme");
    EXPECT_EQ(asked.front().back().node, tree->root().child(2));

    // A new result is a new selection.
    ASSERT_TRUE(find("door"));
    EXPECT_EQ(window->statusText(), "2 of 8 files");
}

TEST_F(FindWindowTest, KeysLeadBetweenQueryResultsAndTheirCommands)
{
    ASSERT_TRUE(find("wall"));
    // Down from the query selects the first result; Esc goes back.
    QTest::keyClick(query, Qt::Key_Down);
    EXPECT_TRUE(rows->hasFocus());
    EXPECT_EQ(rows->currentIndex().row(), 0);
    EXPECT_TRUE(waitFor([&] { return window->statusText() == "4 of 8 files; 1 selected, 20.6 kB"; }));
    QTest::keyClick(rows, Qt::Key_Escape);
    EXPECT_TRUE(query->hasFocus());
    EXPECT_EQ(query->selectedText(), "wall");
    QTest::keyClick(query, Qt::Key_Tab);
    EXPECT_TRUE(rows->hasFocus());
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_TRUE(query->hasFocus());

    // Enter shows the current result in the tree.
    std::vector<EntryRef> shownInTree;
    QObject::connect(window.get(), &FindWindow::showInTree, window.get(),
                     [&](const EntryRef &entry) { shownInTree.push_back(entry); });
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_EQ(shownInTree.size(), 1u);
    EXPECT_EQ(shownInTree.back().node, tree->root().child(0)->child(0));
    EXPECT_EQ(shownInTree.back().row, 1);
    // So does a double-click: a click, then the second press.
    click(3);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(model->index(3, 0)).center());
    ASSERT_EQ(shownInTree.size(), 2u);
    EXPECT_EQ(shownInTree.back().node, tree->root().child(1));

    // Ctrl+T: the same rows and selection as thumbnails, and back.
    QTest::keyClick(rows, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    QTest::keyClick(grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return window->statusText().contains("2 selected"); })) << window->statusText().toStdString();
    QTest::keyClick(grid, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_TRUE(rows->hasFocus());
    EXPECT_EQ(rows->selectionModel()->selectedRows().size(), 2);

    // Ctrl+F anywhere selects the query; Esc there closes the window.
    QTest::keyClick(rows, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(query->hasFocus());
    QTest::keyClick(query, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Opening it again raises it with its query selected.
    window->findIn(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(query->selectedText(), "wall");

    // The menu key opens the results' menu.
    ShownMenu menu;
    answerNextMenu(QString(), menu);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Menu);
    EXPECT_TRUE(waitFor([&] { return !menu.objectName.isEmpty(); }));
    EXPECT_EQ(menu.objectName, "FindMenu");
    EXPECT_EQ(menu.enabled, (QStringList{"ShowInTreeAction", "RipSelectedAction", "", "ThumbnailsAction"}));
    EXPECT_EQ(menu.disabled, QStringList{"SavePicturesAction"}); // no texture is selected
}

TEST_F(FindWindowTest, ThumbnailGridShowsEachTextureShrunkWithItsAspect)
{
    ASSERT_TRUE(find("*.dtx"));
    window->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->trigger();
    ASSERT_TRUE(grid->isVisible());
    // Asked for by painting; made on the worker.
    auto thumbnail = [&](int row) { return model->index(row, 0).data(FindResultsModel::ThumbnailRole).value<QImage>(); };
    grid->viewport()->repaint();
    ASSERT_TRUE(waitFor([&] { return !thumbnail(0).isNull() && !thumbnail(1).isNull(); }));
    // 200 x 100 to fit 96 x 96: 96 x 48, the halves averaged by area.
    const QImage brick = thumbnail(0);
    EXPECT_EQ(brick.size(), QSize(96, 48));
    EXPECT_EQ(brick.pixel(10, 20), qRgb(255, 0, 0));
    EXPECT_EQ(brick.pixel(85, 20), qRgb(0, 0, 255));
    // A small one is never enlarged.
    EXPECT_EQ(thumbnail(1).size(), QSize(4, 2));
    EXPECT_TRUE(model->index(0, FindResultsModel::FolderColumn).data(FindResultsModel::ThumbnailRole).isNull());

    // And the grid paints it: red and blue in the first cell's picture.
    ASSERT_TRUE(waitFor([&] {
        const QImage painted = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(model->index(0, 0));
        const QPoint middle = cell.topLeft() + QPoint(cell.width() / 2, 6 + 48);
        return painted.pixel(middle - QPoint(30, 0)) == qRgb(255, 0, 0)
               && painted.pixel(middle + QPoint(30, 0)) == qRgb(0, 0, 255);
    }));
    // What is no texture shows its type's icon: no thumbnail asked for.
    ASSERT_TRUE(find("door"));
    EXPECT_TRUE(thumbnail(0).isNull());
}

TEST_F(FindWindowTest, DraggedResultsAreRippedAndOfferedAsFiles)
{
    ASSERT_TRUE(find("door"));
    rows->selectAll();
    const QModelIndexList selected = rows->selectionModel()->selectedIndexes(); // every column of each row
    ASSERT_EQ(selected.size(), 8);
    std::unique_ptr<QMimeData> data(model->mimeData(selected));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    // Two files named alike, from two folders: each is offered.
    EXPECT_TRUE(urls[0].toLocalFile().endsWith("/sounds/door.WAV")) << urls[0].toString().toStdString();
    EXPECT_TRUE(urls[1].toLocalFile().endsWith("/other/door.WAV")) << urls[1].toString().toStdString();
    EXPECT_EQ(readFile(urls[0].toLocalFile().toStdString()), "door bytes");
    EXPECT_EQ(readFile(urls[1].toLocalFile().toStdString()), "another door");
    EXPECT_TRUE(urls[0].toLocalFile().startsWith(QDir::tempPath() + "/"));
    // Nothing was written beside the archive.
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{dir.file("quarn.rez")});
    EXPECT_TRUE(rows->dragEnabled());
    EXPECT_TRUE(grid->dragEnabled());
}

TEST_F(FindWindowTest, FindsInOneDirectoryAndAnewInAnotherArchive)
{
    const DirectoryNode *textures = tree->root().child(0);
    window->findIn(textures);
    ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
    EXPECT_EQ(shown(), "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"
                       "textures/sky/dusk.DTX\n");
    EXPECT_EQ(window->statusText(), "4 of 4 files in textures");
    ASSERT_TRUE(find("b"));
    EXPECT_EQ(window->statusText(), "2 of 4 files in textures");

    // Another archive: the query runs on it, over the whole archive.
    window->setArchives(stackOf(open(DirLayout{"", {{"bottle", "DAT", "b"}, {"cork", "DAT", "c"}}, {}}, "other.rez")));
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
    EXPECT_EQ(shown(), "bottle.DAT\n");
    EXPECT_EQ(window->statusText(), "1 of 2 files");
    // No archive: nothing to find in.
    window->setArchives(nullptr);
    EXPECT_FALSE(query->isEnabled());
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(FindWindowTest, EveryControlHasARoleAndANameForAssistiveTechnology)
{
    ASSERT_TRUE(find("wall"));
    for (const bool thumbnails : {false, true}) {
        window->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->setChecked(thumbnails);
        // Each control a user reaches, as a screen reader walks the window.
        QStringList controls;
        for (const AccessibleControl &control : reachableControls(window.get())) {
            EXPECT_NE(control.role, QAccessible::NoRole) << control.path.toStdString();
            EXPECT_FALSE(control.name.isEmpty()) << control.path.toStdString();
            if (control.object && control.object != window.get())
                controls << control.object->objectName() + ": " + control.name;
        }
        for (const char *expected : {"FindQuery: Find", "FindStatus: 4 of 8 files", "RipSelectedButton: Rip Selected",
                                        "SavePicturesButton: Save Pictures as PNG", "ShowInTreeButton: Show in Tree",
                                        "ThumbnailsButton: Thumbnails"})
            EXPECT_TRUE(controls.contains(QString::fromUtf8(expected))) << expected << " in " << controls.join(", ").toStdString();
        EXPECT_TRUE(controls.contains(thumbnails ? "FindThumbnails: Results" : "FindResults: Results"))
            << controls.join(", ").toStdString();
    }
    auto roleOf = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget)->role(); };
    EXPECT_EQ(roleOf(query), QAccessible::EditableText);
    EXPECT_EQ(roleOf(rows), QAccessible::Table);
    EXPECT_EQ(roleOf(grid), QAccessible::List);
    EXPECT_EQ(roleOf(window->findChild<QWidget *>("FindStatus")), QAccessible::StaticText);
    EXPECT_EQ(roleOf(window->findChild<QToolButton *>("RipSelectedButton")), QAccessible::Button);
}

TEST_F(FindWindowTest, TheWorkerTellsTheLatestFindAloneAndNothingOfOneDropped)
{
    FindWorker worker;
    const auto index = std::make_shared<const FileIndex>(tree);
    // "path path ... in SCOPE" of each find told.
    std::vector<std::string> told;
    QObject::connect(&worker, &FindWorker::found, &worker,
                     [&](std::shared_ptr<const FileIndex> from, std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                         std::shared_ptr<const std::vector<std::uint32_t>> shadowed, const DirectoryNode *scope) {
                         EXPECT_EQ(from, index);
                         EXPECT_EQ(shadowed, nullptr);
                         std::string text;
                         for (const std::uint32_t number : *numbers)
                             text += from->folderOf(number) + std::string(from->entry(number).name.view()) + ' ';
                         told.push_back(text + "in " + (scope ? scope->text() : "/"));
                     });
    const auto ask = [&](const char *query, const DirectoryNode *scope = nullptr) {
        worker.find({index, query, scope, {}, nullptr});
    };
    // Acts once, when the first find's result is on its way to the window,
    // just before it is delivered.
    struct Meanwhile : QObject {
        std::function<void()> act;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MetaCall && act)
                std::exchange(act, nullptr)();
            return false;
        }
    } meanwhile;
    worker.installEventFilter(&meanwhile);

    const struct {
        const char *name;
        std::function<void()> act;
        std::vector<std::string> told;
    } cases[] = {
        {"nothing", [] {}, {"textures/walls/brick01 textures/walls/Brick02 textures/walls/WALLPAPER sounds/wallhit in /"}},
        {"a newer find asked", [&] { ask("b", tree->root().child(0)); },
         {"textures/walls/brick01 textures/walls/Brick02 in textures"}},
        // Another archive opened: nothing is awaited any more.
        {"dropped", [&] { worker.drop(); }, {}},
        {"dropped and another asked", [&] {
             worker.drop();
             ask("*.wav");
         },
         {"sounds/door sounds/wallhit other/door in /"}},
    };
    for (const auto &c : cases) {
        told.clear();
        meanwhile.act = c.act;
        ask("wall");
        EXPECT_TRUE(worker.isFinding()) << c.name;
        ASSERT_TRUE(waitFor([&] { return !meanwhile.act && !worker.isFinding(); })) << c.name;
        EXPECT_EQ(told, c.told) << c.name;
    }
}

TEST_F(FindWindowTest, SelectionCountsEachFileOnceAndGivesThemInTheArchivesOrder)
{
    // Every file, the archive's last first, so that rows and archive differ:
    // other/door, wallhit, door, dusk, WALLPAPER, Brick02, brick01, readme.
    const auto index = std::make_shared<const FileIndex>(tree);
    ThumbnailCache thumbnails;
    FindResultsModel results(&thumbnails);
    results.setArchives(stackOf(archive));
    results.setResults(index, std::make_shared<const std::vector<std::uint32_t>>(
                                  index->find(PathPattern::fromQuery(""), nullptr, {FileIndex::SortKey::Archive, true}).value()));
    QItemSelectionModel selection(&results);
    FindSelection counted(&results, &selection, nullptr);
    EXPECT_EQ(counted.statusText(), "8 of 8 files");

    const auto names = [](const std::vector<EntryRef> &entries) {
        std::string text;
        for (const EntryRef &entry : entries)
            text += std::string(entry.entry().name.view()) + ' ';
        return text;
    };
    const struct {
        const char *name;
        std::vector<std::pair<int, int>> ranges;
        int files;
        std::int64_t bytes;
        int textures;
        const char *entries;
        const char *status;
    } cases[] = {
        {"one row", {{5, 5}}, 1, 9, 0, "Brick02 ", "8 of 8 files; 1 selected, 9 bytes"},
        {"overlapping ranges", {{1, 3}, {2, 5}}, 5, 9 + 10 + 1076 + 1'200'000 + 9, 1,
         "Brick02 WALLPAPER dusk door wallhit ", "8 of 8 files; 5 selected, 1.1 MB"},
        {"rows apart, two of them adjacent", {{0, 0}, {7, 7}, {6, 6}}, 3, 12 + 7 + 21'068, 1, "readme brick01 door ",
         "8 of 8 files; 3 selected, 20.6 kB"},
        {"a range within another", {{0, 7}, {3, 4}}, 8, 1'222'191, 2,
         "readme brick01 Brick02 WALLPAPER dusk door wallhit door ", "8 of 8 files; 8 selected, 1.2 MB"},
    };
    for (const auto &c : cases) {
        QSignalSpy changed(&counted, &FindSelection::changed);
        selection.clearSelection();
        QItemSelection ranges;
        for (const auto &[top, bottom] : c.ranges)
            ranges.append(QItemSelectionRange(results.index(top, 0), results.index(bottom, 0)));
        selection.select(ranges, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_TRUE(changed.wait()) << c.name;
        EXPECT_EQ(changed.count(), 1) << c.name << ": counted once the selection settled";
        EXPECT_EQ(counted.files(), c.files) << c.name;
        EXPECT_EQ(counted.bytes(), c.bytes) << c.name;
        EXPECT_EQ(counted.textures(), c.textures) << c.name;
        EXPECT_EQ(names(counted.entries()), c.entries) << c.name;
        EXPECT_EQ(counted.statusText(), c.status) << c.name;
    }

    // Show in Tree takes the current row where it is selected, otherwise the
    // first selected row; the current file is the current row's either way.
    selection.select(results.index(5, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection.select(results.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(results.index(2, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(counted.shownEntry(), results.entryAt(0)); // other/door
    EXPECT_EQ(counted.currentFile(), &results.entryAt(2).entry());
    selection.setCurrentIndex(results.index(5, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(counted.shownEntry(), results.entryAt(5));

    // New results empty the selection and are counted at once.
    QSignalSpy changed(&counted, &FindSelection::changed);
    results.setResults(index, std::make_shared<const std::vector<std::uint32_t>>(std::vector<std::uint32_t>{}),
                       nullptr, tree->root().child(0));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(counted.files(), 0);
    EXPECT_EQ(counted.shownEntry(), std::nullopt);
    EXPECT_EQ(counted.currentFile(), nullptr);
    EXPECT_EQ(counted.statusText(), "0 of 4 files in textures");
    results.setArchives(nullptr);
    EXPECT_EQ(counted.statusText(), "No archive is open");
}

TEST_F(FindWindowTest, TheListAndTheGridAnswerTheSameKeys)
{
    ASSERT_TRUE(find("wall"));
    std::vector<EntryRef> shownInTree;
    QObject::connect(window.get(), &FindWindow::showInTree, window.get(),
                     [&](const EntryRef &entry) { shownInTree.push_back(entry); });
    const DirectoryNode *walls = tree->root().child(0)->child(0);
    const DirectoryNode *sounds = tree->root().child(1);
    auto *thumbnails = window->findChild<QAction *>(QStringLiteral("ThumbnailsAction"));
    // The keys move the window's focus. Whether the window holds the
    // keyboard too is the platform's, which takes it from the window for a
    // menu and gives it back in its own time.
    const auto focused = [&] { return window->focusWidget(); };
    for (const bool onGrid : {false, true}) {
        SCOPED_TRACE(onGrid ? "grid" : "list");
        thumbnails->setChecked(onGrid);
        QAbstractItemView *view = onGrid ? static_cast<QAbstractItemView *>(grid) : rows;
        ASSERT_TRUE(view->isVisible());
        rows->selectionModel()->clear();

        // Down from the query: into the view on show, on its first row.
        query->setFocus();
        QTest::keyClick(query, Qt::Key_Down);
        EXPECT_EQ(focused(), view);
        EXPECT_EQ(view->currentIndex().row(), 0);
        EXPECT_TRUE(waitFor([&] { return window->statusText() == "4 of 8 files; 1 selected, 20.6 kB"; }))
            << window->statusText().toStdString();

        // Enter, and a double-click, show in the tree.
        shownInTree.clear();
        QTest::keyClick(view, Qt::Key_Enter);
        click(3, {}, view);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(3, 0)).center());
        ASSERT_EQ(shownInTree.size(), 2u);
        EXPECT_EQ(shownInTree[0], (EntryRef{walls, 0}));
        EXPECT_EQ(shownInTree[1], (EntryRef{sounds, 1}));

        // Shift+F10 opens the results' menu, as the menu key does.
        ShownMenu menu;
        answerNextMenu(QString(), menu);
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_TRUE(waitFor([&] { return !menu.objectName.isEmpty(); }));
        EXPECT_EQ(menu.objectName, "FindMenu");

        // Esc goes back to the query, its text selected for typing anew.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_EQ(focused(), query);
        EXPECT_EQ(query->selectedText(), "wall");
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(FindWindowTest, TheGridHoldsTheRowsOnlyWhileOnShowAndSharesTheListsSelection)
{
    ASSERT_TRUE(find("wall"));
    click(1);
    click(2, Qt::ControlModifier);
    auto *thumbnails = window->findChild<QAction *>(QStringLiteral("ThumbnailsAction"));
    EXPECT_EQ(grid->model(), nullptr);
    thumbnails->setChecked(true);
    EXPECT_EQ(grid->model(), model);
    EXPECT_EQ(grid->selectionModel(), rows->selectionModel());

    // Closed, the window's grid lays out nothing; open again, it shows the
    // same rows and selection.
    window->close();
    EXPECT_EQ(grid->model(), nullptr);
    window->findIn(nullptr);
    EXPECT_EQ(grid->model(), model);
    EXPECT_EQ(grid->selectionModel(), rows->selectionModel());
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 2);
    thumbnails->setChecked(false);
    EXPECT_EQ(grid->model(), nullptr);
    EXPECT_EQ(rows->selectionModel()->selectedRows().size(), 2);

    // However often it is given the rows and lets go of them, it keeps no
    // selection of its own but the one it has while it shows nothing.
    for (int round = 0; round < 3; ++round) {
        thumbnails->setChecked(true);
        window->hide();
        window->show();
        thumbnails->setChecked(false);
    }
    EXPECT_EQ(grid->findChildren<QItemSelectionModel *>(Qt::FindDirectChildrenOnly).size(), 1);
}

namespace {

// The Find window as the main window opens it and acts on what it finds.
class FindFromMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        archive = dir.write("quarn.rez", rezwriter::buildArchive(sample()));
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(showActive(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        ASSERT_NE(window->archives(), nullptr);
        // (The offscreen platform leaves no window active once the dialog goes.)
        ASSERT_TRUE(showActive(window.get()));
    }

    // Opens the Find window with Ctrl+F from the tree and finds `text`.
    FindWindow *find(const QString &text)
    {
        c.tree->setFocus();
        QTest::keyClick(c.tree, Qt::Key_F, Qt::ControlModifier);
        FindWindow *found = window->findWindow();
        if (!found->isVisible())
            return nullptr;
        auto *query = found->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
        query->selectAll();
        QTest::keyClicks(query, text);
        return waitFor([&] { return !found->isFinding(); }) ? found : nullptr;
    }

    // Selects every result and waits until the selection is counted.
    static bool selectAll(FindWindow *found)
    {
        found->findChild<QTableView *>(QStringLiteral("FindResults"))->selectAll();
        return waitFor([&] { return found->statusText().contains("selected"); });
    }

    static void trigger(FindWindow *found, const char *action)
    {
        QTest::mouseClick(found->findChild<QToolButton *>(QLatin1String(action)), Qt::LeftButton);
    }

    const DirectoryNode *node(std::initializer_list<int> rows) const
    {
        const DirectoryNode *at = &window->archives()->tree().root();
        for (const int row : rows)
            at = at->child(row);
        return at;
    }

    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(FindFromMainWindowTest, CtrlFAndTheTreeMenuOpenTheFindWindow)
{
    FindWindow *found = find(QString());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->statusText(), "8 of 8 files");
    EXPECT_TRUE(found->findChild<QLineEdit *>(QStringLiteral("FindQuery"))->hasFocus());

    // On a directory: what lies in it and below.
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    ShownMenu shown;
    answerNextMenu(QStringLiteral("FindInDirectoryAction"), shown);
    rightClick(c.tree, static_cast<DirectoryModel *>(c.tree->model())->indexOf(node({0})));
    EXPECT_TRUE(shown.enabled.contains("FindInArchiveAction"));
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    EXPECT_EQ(found->statusText(), "4 of 4 files in textures");
    // Ctrl+F from the list: the whole archive again, in the same window.
    ASSERT_TRUE(listDirectory(*window, node({0, 0})));
    ASSERT_TRUE(showActive(window.get()));
    c.list->setFocus();
    QTest::keyClick(c.list, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    EXPECT_EQ(found->statusText(), "8 of 8 files");
    EXPECT_EQ(window->findWindow(), found);

    // Another archive: the query runs again on it.
    QTest::keyClicks(found->findChild<QLineEdit *>(QStringLiteral("FindQuery")), "o");
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    const std::string other =
        dir.write("other.rez", rezwriter::buildArchive(DirLayout{"", {{"bottle", "DAT", "b"}, {"cork", "DAT", "c"}}, {}}));
    openThroughDialog(*window, other);
    ASSERT_TRUE(waitFor([&] { return !found->isFinding() && found->statusText() == "2 of 2 files"; }))
        << found->statusText().toStdString();
}

TEST_F(FindFromMainWindowTest, NothingToFindBeforeAnArchiveIsOpen)
{
    MainWindow fresh;
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    auto *tree = fresh.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "FindWindow" && top->isVisible());
}

TEST_F(FindFromMainWindowTest, RipSelectedRipsWhereARipOfTheirDirectoriesWould)
{
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    FindWindow *found = find("door");
    ASSERT_TRUE(found);
    ASSERT_TRUE(selectAll(found));
    QTest::keyClick(found->findChild<QTableView *>(QStringLiteral("FindResults")), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "door bytes");
    EXPECT_EQ(readFile(dir.file("other/door.WAV")), "another door");
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{dir.file("other"), dir.file("other/door.WAV"),
                                                                dir.file("quarn.rez"), dir.file("sounds"),
                                                                dir.file("sounds/door.WAV")}));
    EXPECT_EQ(window->statusText().toStdString(), "Ripped 2 files (22 bytes) into " + dir.path() + "/");

    // Told in the folder that holds them all.
    found->findChild<QLineEdit *>(QStringLiteral("FindQuery"))->setText("walls/");
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    ASSERT_TRUE(selectAll(found));
    trigger(found, "RipSelectedButton");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("textures/walls/WALLPAPER.txt")), std::string(1'200'000, 'w'));
    EXPECT_EQ(window->statusText().toStdString(), "Ripped 3 files (1.2 MB) into " + dir.path() + "/textures/walls/");
}

TEST_F(FindFromMainWindowTest, SavePicturesWritesEachSelectedTextureAsPng)
{
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    FindWindow *found = find(QString());
    ASSERT_TRUE(found);
    ASSERT_TRUE(selectAll(found));
    trigger(found, "SavePicturesButton");
    ASSERT_TRUE(finished.wait(10000));
    // The pictures alone, where the textures' rips would go.
    EXPECT_EQ(filesUnder(dir.path()),
              (std::vector<std::string>{dir.file("quarn.rez"), dir.file("textures"), dir.file("textures/sky"),
                                        dir.file("textures/sky/dusk.png"), dir.file("textures/walls"),
                                        dir.file("textures/walls/brick01.png")}));
    EXPECT_EQ(runTool(dir, "convert " + shellQuoted(dir.file("textures/sky/dusk.png")) + " -depth 8 rgb:-").out,
              std::string("\xFF\0\0\xFF\0\0\0\0\xFF\0\0\xFF\xFF\0\0\xFF\0\0\0\0\xFF\0\0\xFF", 24));
    EXPECT_EQ(runTool(dir, "identify -format %wx%h " + shellQuoted(dir.file("textures/walls/brick01.png"))).out,
              "200x100");
    EXPECT_EQ(window->statusText().toStdString(),
              "Saved 2 pictures into " + dir.path() + "/; 6 files skipped: no DTX textures");
}

TEST_F(FindFromMainWindowTest, ShowInTreeSelectsTheDirectoryAndTheRowThenPreviews)
{
    FindWindow *found = find("dusk");
    ASSERT_TRUE(found);
    auto *query = found->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(found->findChild<QTableView *>(QStringLiteral("FindResults")), Qt::Key_Return);
    // The directory at once, its row once the list shows it, as a click
    // there would; then the preview.
    EXPECT_EQ(window->selectedNode(), node({0, 1}));
    EXPECT_TRUE(c.listTimer->isActive());
    ASSERT_TRUE(waitFor([&] { return window->selectedRow() == 0 && c.listModel->entries() == &node({0, 1})->entries(); }));
    auto *model = static_cast<DirectoryModel *>(c.tree->model());
    EXPECT_TRUE(c.tree->isExpanded(model->indexOf(node({}))));
    EXPECT_TRUE(c.tree->isExpanded(model->indexOf(node({0}))));
    ASSERT_TRUE(waitFor([&] { return c.preview->isVisible(); }));
    EXPECT_TRUE(c.list->hasFocus());

    // In the directory on show already: the row alone changes.
    found->findChild<QLineEdit *>(QStringLiteral("FindQuery"))->setText("sky/");
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    found->findIn(nullptr);
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(found->findChild<QTableView *>(QStringLiteral("FindResults")), Qt::Key_Return);
    EXPECT_EQ(window->selectedNode(), node({0, 1}));
    EXPECT_EQ(window->selectedRow(), 0);
}

TEST_F(FindFromMainWindowTest, DragsFromTheListAndTheTreeOfferRippedFiles)
{
    // A row of the list: the file.
    ASSERT_TRUE(listDirectory(*window, node({0, 0})));
    EXPECT_TRUE(c.list->dragEnabled());
    std::unique_ptr<QMimeData> row(c.listModel->mimeData({c.listModel->index(2, 1)}));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->urls().size(), 1);
    EXPECT_TRUE(row->urls()[0].toLocalFile().endsWith("/textures/walls/WALLPAPER.txt"));
    EXPECT_EQ(readFile(row->urls()[0].toLocalFile().toStdString()), std::string(1'200'000, 'w'));

    // A directory of the tree: a folder of its name holding what lies below it.
    auto *model = static_cast<DirectoryModel *>(c.tree->model());
    EXPECT_TRUE(c.tree->dragEnabled());
    std::unique_ptr<QMimeData> textures(model->mimeData({model->indexOf(node({0}))}));
    ASSERT_TRUE(textures);
    ASSERT_EQ(textures->urls().size(), 1);
    const std::string folder = textures->urls()[0].toLocalFile().toStdString();
    EXPECT_TRUE(folder.ends_with("/textures")) << folder;
    EXPECT_EQ(readFile(folder + "/walls/Brick02.PCX"), "pcx bytes");
    EXPECT_EQ(filesUnder(folder).size(), 6u);
    // The whole archive: a folder named after it.
    std::unique_ptr<QMimeData> whole(model->mimeData({model->indexOf(node({}))}));
    ASSERT_TRUE(whole);
    const std::string root = whole->urls()[0].toLocalFile().toStdString();
    EXPECT_TRUE(root.ends_with("/quarn")) << root;
    EXPECT_EQ(readFile(root + "/other/door.WAV"), "another door");
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{dir.file("quarn.rez")});
}

TEST_F(FindFromMainWindowTest, ByKeyboardAloneFindsRipsAndSavesTheWallTextures)
{
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    c.tree->setFocus();
    QTest::keyClick(c.tree, Qt::Key_F, Qt::ControlModifier);
    FindWindow *found = window->findWindow();
    ASSERT_TRUE(found->isVisible());
    ASSERT_TRUE(showActive(found));
    auto *query = found->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
    auto *rows = found->findChild<QTableView *>(QStringLiteral("FindResults"));
    ASSERT_TRUE(query->hasFocus());
    QTest::keyClicks(query, "*wall*.dtx");
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    EXPECT_EQ(found->statusText(), "1 of 8 files");
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return found->statusText() == "1 of 8 files; 1 selected, 20.6 kB"; }));

    // Ctrl+R rips them.
    QTest::keyClick(rows, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("textures/walls/brick01.DTX")), halves(200, 100));

    // The menu key, down to Save Pictures as PNG, Enter.
    ASSERT_TRUE(showActive(found));
    rows->setFocus();
    answerNextPopupMenu([](QMenu *menu) {
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        EXPECT_EQ(menu->activeAction()->objectName(), "SavePicturesAction");
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(rows, Qt::Key_Menu);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(runTool(dir, "identify -format %wx%h " + shellQuoted(dir.file("textures/walls/brick01.png"))).out,
              "200x100");
    EXPECT_EQ(window->statusText().toStdString(), "Saved 1 picture into " + dir.path() + "/textures/walls/");

    // Enter shows it in the tree; Esc, Esc closes the Find window.
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(window->selectedNode(), node({0, 0}));
    // The main window comes to the front; only then the Find window again,
    // or the main window's turn could come after it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(showActive(found));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Escape);
    EXPECT_TRUE(query->hasFocus());
    QTest::keyClick(query, Qt::Key_Escape);
    EXPECT_FALSE(found->isVisible());
}

namespace {

// A base archive, a patch and a mod over it, in load order. The patch
// replaces the base's brick (its folder in other letters) and door; the mod
// replaces the patch's brick and adds moss.
class FindStackTest : public FindWindowTest {
protected:
    void SetUp() override
    {
        FindWindowTest::SetUp();
        const auto base = open(DirLayout{"", {{"readme", "TXT", "base readme"}},
                                         {DirLayout{"textures", {{"brick", "DTX", "b0"}, {"sky", "DTX", "s0"}}, {}},
                                          DirLayout{"sounds", {{"door", "WAV", "d0"}}, {}}}},
                               "base.rez");
        const auto patch = open(DirLayout{"", {},
                                          {DirLayout{"Textures", {{"BRICK", "DTX", "b1"}}, {}},
                                           DirLayout{"sounds", {{"door", "WAV", "d1 d1"}}, {}}}},
                                "patch.rez");
        const auto mod = open(DirLayout{"", {}, {DirLayout{"textures", {{"brick", "DTX", "b2 b2 b2"}, {"moss", "DTX", "m2"}}, {}}}},
                              "mod.rez");
        stack = std::make_shared<const ArchiveStack>(std::vector<std::shared_ptr<const OpenArchive>>{base, patch, mod});
        window->setArchives(stack);
        shadowedAction = window->findChild<QAction *>(QStringLiteral("ShowShadowedAction"));
        ASSERT_TRUE(shadowedAction);
        ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == 5; }));
    }

    // The rows, one a line: path, then the Archive cell.
    std::string listed() const
    {
        std::string text;
        std::istringstream paths(shown());
        std::string path;
        for (int row = 0; std::getline(paths, path); ++row)
            text += path + ' ' + model->index(row, FindResultsModel::ArchiveColumn).data().toString().toStdString() + '\n';
        return text;
    }

    bool showShadowed(bool on)
    {
        const std::string before = listed();
        rows->setFocus();
        if (shadowedAction->isChecked() != on)
            QTest::keyClick(rows, Qt::Key_H, Qt::ControlModifier);
        return shadowedAction->isChecked() == on && waitFor([&] { return !window->isFinding() && listed() != before; });
    }

    std::shared_ptr<const ArchiveStack> stack;
    QAction *shadowedAction = nullptr;
};

} // namespace

TEST_F(FindStackTest, ArchiveColumnNamesWhereEachFileComesFromAndSortsByIt)
{
    ASSERT_EQ(model->columnCount(), FindResultsModel::ColumnCount + 1);
    EXPECT_EQ(model->headerData(FindResultsModel::ArchiveColumn, Qt::Horizontal).toString(), "Archive");
    EXPECT_EQ(listed(), "readme.TXT base.rez\ntextures/brick.DTX mod.rez\ntextures/sky.DTX base.rez\n"
                        "textures/moss.DTX mod.rez\nsounds/door.WAV patch.rez\n");
    // By archive in load order, each archive's files by folder.
    QHeaderView *header = rows->horizontalHeader();
    const char *ascending = "readme.TXT base.rez\ntextures/sky.DTX base.rez\nsounds/door.WAV patch.rez\n"
                            "textures/brick.DTX mod.rez\ntextures/moss.DTX mod.rez\n";
    const char *descending = "textures/moss.DTX mod.rez\ntextures/brick.DTX mod.rez\nsounds/door.WAV patch.rez\n"
                             "textures/sky.DTX base.rez\nreadme.TXT base.rez\n";
    for (const char *expected : {ascending, descending}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(FindResultsModel::ArchiveColumn) + 5, header->height() / 2));
        EXPECT_TRUE(waitFor([&] { return !window->isFinding() && listed() == expected; })) << listed();
    }

    // One archive again: the four columns of today, and no Show Shadowed.
    window->setArchives(stackOf(archive));
    ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == 8; }));
    EXPECT_EQ(model->columnCount(), FindResultsModel::ColumnCount);
    EXPECT_FALSE(window->findChild<QToolButton *>(QStringLiteral("ShowShadowedButton"))->isVisible());
    EXPECT_FALSE(window->findChild<QMenu *>(QStringLiteral("FindMenu"))->actions().contains(shadowedAction));
}

TEST_F(FindStackTest, ShowShadowedListsTheReplacedVersionsThatMatchGreyedAndCountedApart)
{
    EXPECT_FALSE(shadowedAction->isChecked());
    EXPECT_EQ(shadowedAction->text(), "Show Shadowed");
    EXPECT_EQ(shadowedAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    EXPECT_TRUE(window->findChild<QMenu *>(QStringLiteral("FindMenu"))->actions().contains(shadowedAction));
    ASSERT_TRUE(showShadowed(true));

    const DirectoryNode *textures = stack->tree().root().child(0);
    ASSERT_EQ(textures->text(), "textures");
    const struct {
        const char *query;
        const DirectoryNode *scope;
        const char *rows;
        const char *status;
    } cases[] = {
        {"", nullptr,
         "readme.TXT base.rez\ntextures/brick.DTX mod.rez\ntextures/sky.DTX base.rez\ntextures/moss.DTX mod.rez\n"
         "sounds/door.WAV patch.rez\n"
         "sounds/door.WAV shadowed by patch.rez\ntextures/brick.DTX shadowed by patch.rez\n"
         "textures/BRICK.DTX shadowed by mod.rez\n",
         "5 of 5 files; 3 shadowed versions"},
        {"brick", nullptr,
         "textures/brick.DTX mod.rez\ntextures/brick.DTX shadowed by patch.rez\ntextures/BRICK.DTX shadowed by mod.rez\n",
         "1 of 5 files; 2 shadowed versions"},
        {"*.wav", nullptr, "sounds/door.WAV patch.rez\nsounds/door.WAV shadowed by patch.rez\n",
         "1 of 5 files; 1 shadowed version"},
        {"moss", nullptr, "textures/moss.DTX mod.rez\n", "1 of 5 files; 0 shadowed versions"},
        // The patch's "Textures" is the merged "textures"; "sounds" lies outside.
        {"", textures,
         "textures/brick.DTX mod.rez\ntextures/sky.DTX base.rez\ntextures/moss.DTX mod.rez\n"
         "textures/brick.DTX shadowed by patch.rez\ntextures/BRICK.DTX shadowed by mod.rez\n",
         "3 of 3 files in textures; 2 shadowed versions"},
        {"door", textures, "", "0 of 3 files in textures; 0 shadowed versions"},
    };
    for (const auto &c : cases) {
        window->findIn(c.scope);
        ASSERT_TRUE(find(c.query)) << c.query;
        EXPECT_EQ(listed(), c.rows) << c.query;
        EXPECT_EQ(window->statusText(), c.status) << c.query;
    }

    // Greyed as disabled text, with the version's own size; never selectable.
    window->findIn(nullptr);
    ASSERT_TRUE(find("brick"));
    const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_FALSE(model->index(0, FindResultsModel::NameColumn).data(Qt::ForegroundRole).isValid());
    for (const int row : {1, 2}) {
        for (int column = 0; column < model->columnCount(); ++column)
            EXPECT_EQ(model->index(row, column).data(Qt::ForegroundRole).value<QColor>(), grey) << row << ' ' << column;
        EXPECT_FALSE(model->flags(model->index(row, 0)) & Qt::ItemIsSelectable);
        EXPECT_FALSE(model->flags(model->index(row, 0)) & Qt::ItemIsDragEnabled);
    }
    EXPECT_EQ(model->index(1, FindResultsModel::SizeColumn).data().toString(), "2");
    EXPECT_EQ(model->index(2, FindResultsModel::SizeColumn).data().toString(), "2");
    EXPECT_EQ(model->index(0, FindResultsModel::SizeColumn).data().toString(), "8");

    // Off again: the files alone.
    ASSERT_TRUE(showShadowed(false));
    EXPECT_EQ(listed(), "textures/brick.DTX mod.rez\n");
    EXPECT_EQ(window->statusText(), "1 of 5 files");
}

TEST_F(FindStackTest, ShadowedRowsAreNeverRippedDraggedOrShownInTheTree)
{
    ASSERT_TRUE(showShadowed(true));
    ASSERT_TRUE(find("door"));
    ASSERT_EQ(listed(), "sounds/door.WAV patch.rez\nsounds/door.WAV shadowed by patch.rez\n");
    std::vector<std::vector<EntryRef>> ripped;
    QObject::connect(window.get(), &FindWindow::ripRequested, window.get(),
                     [&](const std::vector<EntryRef> &entries, BulkPlan::Pictures) { ripped.push_back(entries); });
    std::vector<EntryRef> shownInTree;
    QObject::connect(window.get(), &FindWindow::showInTree, window.get(),
                     [&](const EntryRef &entry) { shownInTree.push_back(entry); });

    // A click on the shadowed row selects nothing; Rip Selected stays off.
    click(1);
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_TRUE(shownInTree.empty());
    EXPECT_FALSE(window->findChild<QAction *>(QStringLiteral("RipSelectedAction"))->isEnabled());

    // Ctrl+A: the file alone is counted, ripped, dragged and shown.
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return window->statusText() == "1 of 5 files; 1 shadowed version; 1 selected, 5 bytes"; }))
        << window->statusText().toStdString();
    QTest::keyClick(rows, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(ripped.size(), 1u);
    ASSERT_EQ(ripped[0].size(), 1u);
    EXPECT_EQ(ripped[0][0].entry().archive, 1);
    EXPECT_EQ(ripped[0][0].node, stack->tree().root().child(1));

    std::unique_ptr<QMimeData> data(model->mimeData(rows->selectionModel()->selection().indexes()
                                                    + QModelIndexList{model->index(1, 0)}));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(readFile(data->urls()[0].toLocalFile().toStdString()), "d1 d1");
    EXPECT_EQ(model->mimeData({model->index(1, 0)}), nullptr);

    rows->selectionModel()->setCurrentIndex(model->index(1, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_EQ(shownInTree.size(), 1u);
    EXPECT_EQ(shownInTree[0].node, stack->tree().root().child(1));
}

TEST_F(FindStackTest, ShowShadowedHasARoleAndANameAndIsRemembered)
{
    QStringList controls;
    for (const AccessibleControl &control : reachableControls(window.get()))
        if (control.object && control.object->objectName() == "ShowShadowedButton") {
            EXPECT_EQ(control.role, QAccessible::CheckBox); // a toggle, as Thumbnails
            controls << control.name;
        }
    EXPECT_EQ(controls, QStringList{"Show Shadowed"});

    Settings settings;
    shadowedAction->setChecked(true);
    window->saveSettings(settings);
    FindWindow restored;
    restored.restoreSettings(settings);
    EXPECT_TRUE(restored.findChild<QAction *>(QStringLiteral("ShowShadowedAction"))->isChecked());
    shadowedAction->setChecked(false);
    window->saveSettings(settings);
    restored.restoreSettings(settings);
    EXPECT_FALSE(restored.findChild<QAction *>(QStringLiteral("ShowShadowedAction"))->isChecked());
}
