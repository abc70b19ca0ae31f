/*
 * Drives the Find window by keys, clicks and queries, and checks the rows, the status line and the
 * signals that come out of it. The table and the thumbnail grid are two views of one model, so a
 * change of view must keep rows and selection. Searches, thumbnails and the status line are
 * finished later than the action that starts them, which is why the tests wait for a condition
 * before they compare. Requests to rip or to show an entry leave the window as signals, and the
 * tests record the entries these carry. Unsorted rows stand in the archive's order, which many
 * expectations count on.
 */
#include "tests/gui/findtestsupport.h"

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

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
        // Fatal, since after a search that didn't finish the rows would still be those of the case
        // before.
        ASSERT_TRUE(find(c.query)) << c.query;
        EXPECT_EQ(shown(), c.paths) << c.query;
        EXPECT_EQ(window->statusText(), c.status) << c.query;
    }
    // The name's icon is the list's; sizes are right-aligned.
    ASSERT_TRUE(find("brick01"));
    EXPECT_FALSE(model->index(0, FindResultsModel::NameColumn).data(Qt::DecorationRole).value<QIcon>().isNull());
    // The picture is 200 x 100 at one byte a pixel, 20,000 bytes, and 1,068 more make 21,068. The
    // status line rounds the same size to 20.6 kB.
    EXPECT_EQ(model->index(0, FindResultsModel::SizeColumn).data().toString(), QString::number(1068 + 200 * 100));
    EXPECT_EQ(model->index(0, FindResultsModel::SizeColumn).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(model->index(0, FindResultsModel::TypeColumn).data().toString(), "DTX");
    ASSERT_TRUE(find("readme"));
    // A file at the root has no folder name to show, so the cell holds a slash.
    EXPECT_EQ(model->index(0, FindResultsModel::FolderColumn).data().toString(), "/");
}

TEST_F(FindWindowTest, HeaderClicksSortAscendingThenDescending)
{
    // The names in row order, joined by blanks, so a whole order is compared at once.
    auto names = [&] {
        QStringList list;
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, FindResultsModel::NameColumn).data().toString();
        return list.join(' ');
    };
    // Succeeds once the listing has changed, so it suits clicks that really move rows. It compares
    // paths, not names, and so notices even the two files called door.WAV changing places.
    auto clickHeader = [&](int column) {
        QHeaderView *header = rows->horizontalHeader();
        const std::string before = shown();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        return waitFor([&] { return shown() != before; });
    };
    // Before any click the rows stand in the archive's order.
    EXPECT_EQ(names(), "readme. brick01.DTX Brick02.PCX WALLPAPER.txt dusk.DTX door.WAV wallhit.WAV door.WAV");
    ASSERT_TRUE(clickHeader(FindResultsModel::NameColumn));
    // Letter case is ignored: by character code, Brick02.PCX and WALLPAPER.txt would come before
    // brick01.DTX.
    EXPECT_EQ(names(), "brick01.DTX Brick02.PCX door.WAV door.WAV dusk.DTX readme. wallhit.WAV WALLPAPER.txt");
    EXPECT_EQ(rows->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    ASSERT_TRUE(clickHeader(FindResultsModel::NameColumn));
    EXPECT_EQ(names(), "WALLPAPER.txt wallhit.WAV readme. dusk.DTX door.WAV door.WAV Brick02.PCX brick01.DTX");
    EXPECT_EQ(rows->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    ASSERT_TRUE(clickHeader(FindResultsModel::SizeColumn));
    // The column before was left descending, yet a click on a new column starts ascending again.
    EXPECT_EQ(names(), "readme. Brick02.PCX wallhit.WAV door.WAV door.WAV dusk.DTX brick01.DTX WALLPAPER.txt");
    // A new query keeps the order.
    ASSERT_TRUE(find("door"));
    // Still by size: `door bytes` in sounds has 10 bytes, `another door` in other has 12.
    EXPECT_EQ(shown(), "sounds/door.WAV\nother/door.WAV\n");
    ASSERT_TRUE(clickHeader(FindResultsModel::FolderColumn));
    // By folder the two change places, as `other` comes before `sounds`.
    EXPECT_EQ(shown(), "other/door.WAV\nsounds/door.WAV\n");
}

TEST_F(FindWindowTest, ExtendedSelectionIsCountedInTheStatusLine)
{
    rows->setFocus();
    // The steps build on one another, so their order matters. Click and Shift+click take rows 1 to
    // 3, Ctrl+click adds row 6 and then drops row 3, which takes the 1.2 MB back to 20.6 kB; so
    // row 3, WALLPAPER.txt, is the big one. The next plain click starts afresh with row 2 alone.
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
        // Not fatal, so a wrong status at one step still lets the later ones run and report.
        EXPECT_TRUE(waitFor([&] { return window->statusText() == step.status; }))
            << step.action << ": " << window->statusText().toStdString();
    }

    // Rip Selected asks for them in the archive's order, whatever the rows'.
    std::vector<std::vector<EntryRef>> asked;
    QObject::connect(window.get(), &FindWindow::ripRequested, window.get(),
            [&](const std::vector<EntryRef> &entries, BulkPlan::Pictures pictures) {
                asked.push_back(entries);
                // Rip Selected wants the files as they are, with no pictures made of them.
                EXPECT_EQ(pictures, BulkPlan::Pictures::None);
            });
    QTest::keyClick(rows, Qt::Key_R, Qt::ControlModifier);
    // Both sizes are fatal checks, because front() and back() below need an entry to be there.
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked.front().size(), 8u);
    EXPECT_EQ(asked.front().front().entry().name.view(), "readme");
    // An entry's node is the folder it lies in: the archive's last file is the door in `other`,
    // the root's third folder.
    EXPECT_EQ(asked.front().back().node, tree->root().child(2));

    // A new result is a new selection.
    ASSERT_TRUE(find("door"));
    // The selected part is gone from the status, though the eight files selected before include
    // both doors.
    EXPECT_EQ(window->statusText(), "2 of 8 files");
}

TEST_F(FindWindowTest, KeysLeadBetweenQueryResultsAndTheirCommands)
{
    ASSERT_TRUE(find("wall"));
    // Down from the query selects the first result; Esc goes back.
    QTest::keyClick(query, Qt::Key_Down);
    EXPECT_TRUE(rows->hasFocus());
    EXPECT_EQ(rows->currentIndex().row(), 0);
    // The first result for `wall` is brick01.DTX, hence 20.6 kB.
    EXPECT_TRUE(waitFor([&] { return window->statusText() == "4 of 8 files; 1 selected, 20.6 kB"; }));
    QTest::keyClick(rows, Qt::Key_Escape);
    EXPECT_TRUE(query->hasFocus());
    // With the whole query selected, typing replaces it.
    EXPECT_EQ(query->selectedText(), "wall");
    QTest::keyClick(query, Qt::Key_Tab);
    EXPECT_TRUE(rows->hasFocus());
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_TRUE(query->hasFocus());

    // Enter shows the current result in the tree.
    std::vector<EntryRef> shownInTree;
    QObject::connect(window.get(), &FindWindow::showInTree, window.get(),
                     [&](const EntryRef &entry) { shownInTree.push_back(entry); });
    // Down in the query lands on row 0 and the next Down on row 1, Brick02.PCX. That is the second
    // entry of textures/walls, the node and row checked below.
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
    // Row 3 for `wall` is wallhit.WAV, in the root's second folder.
    EXPECT_EQ(shownInTree.back().node, tree->root().child(1));

    // Ctrl+T: the same rows and selection as thumbnails, and back.
    QTest::keyClick(rows, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    // Shift+Left in the grid goes one result back and extends the selection from row 3 to row 2;
    // the table must show both as selected after the switch.
    QTest::keyClick(grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(waitFor([&] { return window->statusText().contains("2 selected"); })) << window->statusText().toStdString();
    QTest::keyClick(grid, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_TRUE(rows->hasFocus());
    EXPECT_EQ(rows->selectionModel()->selectedRows().size(), 2);

    // Ctrl+F anywhere selects the query; Esc there closes the window.
    QTest::keyClick(rows, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(query->hasFocus());
    // Esc works in two stages: from the results it leads to the query, and from the query it
    // closes the window.
    QTest::keyClick(query, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Opening it again raises it with its query selected.
    window->findIn(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(query->selectedText(), "wall");

    // The menu key opens the results' menu.
    ShownMenu menu;
    // Set up before the key is pressed, because it has to be in place when the menu opens.
    answerNextMenu(QString(), menu);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Menu);
    EXPECT_TRUE(waitFor([&] { return !menu.objectName.isEmpty(); }));
    EXPECT_EQ(menu.objectName, "FindMenu");
    // With a single archive the menu has no Show Shadowed entry.
    EXPECT_EQ(menu.enabled, (QStringList{"ShowInTreeAction", "RipSelectedAction", "RipSelectedToAction", "InspectAction",
                                         "", "ThumbnailsAction"}));
    EXPECT_EQ(menu.disabled, QStringList{"SavePicturesAction"}); // no texture is selected
}

TEST_F(FindWindowTest, ThumbnailGridShowsEachTextureShrunkWithItsAspect)
{
    ASSERT_TRUE(find("*.dtx"));
    window->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->trigger();
    ASSERT_TRUE(grid->isVisible());
    // Asked for by painting; made on the worker.
    auto thumbnail = [&](int row) { return model->index(row, 0).data(FindResultsModel::ThumbnailRole).value<QImage>(); };
    // A direct repaint, so the thumbnails are asked for now and not at some later paint event.
    grid->viewport()->repaint();
    ASSERT_TRUE(waitFor([&] { return !thumbnail(0).isNull() && !thumbnail(1).isNull(); }));
    // 200 x 100 to fit 96 x 96: 96 x 48, the halves averaged by area.
    const QImage brick = thumbnail(0);
    // The longer side sets the scale: 96 / 200 = 0.48, and 100 x 0.48 = 48.
    EXPECT_EQ(brick.size(), QSize(96, 48));
    // The colours meet at x = 48, where averaging may mix them, so both samples keep well away
    // from there.
    EXPECT_EQ(brick.pixel(10, 20), qRgb(255, 0, 0));
    EXPECT_EQ(brick.pixel(85, 20), qRgb(0, 0, 255));
    // A small one is never enlarged.
    EXPECT_EQ(thumbnail(1).size(), QSize(4, 2));
    // The picture belongs to the first column; the others answer the role with nothing.
    EXPECT_TRUE(model->index(0, FindResultsModel::FolderColumn).data(FindResultsModel::ThumbnailRole).isNull());

    // And the grid paints it: red and blue in the first cell's picture.
    ASSERT_TRUE(waitFor([&] {
        const QImage painted = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(model->index(0, 0));
        // The 96-pixel picture box starts 6 pixels below the cell's top, so its middle is 54 down.
        // The thumbnail spans 48 pixels to each side of that point, and 30 to the left and right
        // fall within its red and blue halves.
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
    // Two rows of four columns. The model has to make one file of each row, not one of each index.
    ASSERT_EQ(selected.size(), 8);
    std::unique_ptr<QMimeData> data(model->mimeData(selected));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    // Two files named alike, from two folders: each is offered.
    EXPECT_TRUE(urls[0].toLocalFile().endsWith("/sounds/door.WAV")) << urls[0].toString().toStdString();
    EXPECT_TRUE(urls[1].toLocalFile().endsWith("/other/door.WAV")) << urls[1].toString().toStdString();
    // The files can be read as soon as mimeData() returns, so they are written during that call.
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
    // The total counts the folder's files as well, 4 and not the archive's 8.
    EXPECT_EQ(window->statusText(), "4 of 4 files in textures");
    ASSERT_TRUE(find("b"));
    EXPECT_EQ(window->statusText(), "2 of 4 files in textures");

    // Another archive: the query runs on it, over the whole archive.
    window->setArchives(stackOf(open(DirLayout{"", {{"bottle", "DAT", "b"}, {"cork", "DAT", "c"}}, {}}, "other.rez")));
    // Checked before any wait: the old archive's rows have to go at once, not when the new search
    // ends.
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
    // Only one of the two result views is on show at a time, so the walk is made once for each.
    for (const bool thumbnails : {false, true}) {
        window->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->setChecked(thumbnails);
        // Each control a user reaches, as a screen reader walks the window.
        QStringList controls;
        for (const AccessibleControl &control : reachableControls(window.get())) {
            EXPECT_NE(control.role, QAccessible::NoRole) << control.path.toStdString();
            EXPECT_FALSE(control.name.isEmpty()) << control.path.toStdString();
            // Some accessible elements have no QObject behind them, and so no object name to list.
            if (control.object && control.object != window.get())
                controls << control.object->objectName() + ": " + control.name;
        }
        for (const char *expected : {"FindQuery: Find", "FindStatus: 4 of 8 files", "RipSelectedButton: Rip Selected",
                                        "SavePicturesButton: Save Pictures as PNG", "ShowInTreeButton: Show in Tree",
                                        "ThumbnailsButton: Thumbnails"})
            EXPECT_TRUE(controls.contains(QString::fromUtf8(expected))) << expected << " in " << controls.join(", ").toStdString();
        // Both views are called Results to the user; the object name tells which one was reached.
        EXPECT_TRUE(controls.contains(thumbnails ? "FindThumbnails: Results" : "FindResults: Results"))
            << controls.join(", ").toStdString();
    }
    // Asks the widget's interface directly, so the role can be read for the table too, which is
    // hidden by now.
    auto roleOf = [](QWidget *widget) { return QAccessible::queryAccessibleInterface(widget)->role(); };
    EXPECT_EQ(roleOf(query), QAccessible::EditableText);
    EXPECT_EQ(roleOf(rows), QAccessible::Table);
    EXPECT_EQ(roleOf(grid), QAccessible::List);
    EXPECT_EQ(roleOf(window->findChild<QWidget *>("FindStatus")), QAccessible::StaticText);
    EXPECT_EQ(roleOf(window->findChild<QToolButton *>("RipSelectedButton")), QAccessible::Button);
}
