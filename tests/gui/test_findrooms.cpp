// The Find window's rooms: its worker, its selection's totals and its two
// views of the results.

#include "tests/gui/findtestsupport.h"

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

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
