// The Find window as the main window opens it and acts on what it finds.

#include "tests/gui/findtestsupport.h"

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// The Find window as the main window opens it and acts on what it finds.
class FindFromMainWindowTest : public ::testing::Test {
protected:
    // gtest skips the test body when an ASSERT fails in here, so each test can rely on a shown
    // window with the archive open.
    void SetUp() override
    {
        archive = dir.write("quarn.rez", rezwriter::buildArchive(sample()));
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(showActive(window.get()));
        c = controlsOf(*window);
        openThroughDialog(*window, archive);
        // A failed opening would leave nothing for node() to walk, so it ends the test at this
        // point.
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
        // A hidden Find window gives null, as does a find that outlasts waitFor; callers therefore
        // assert the result before they use it.
        if (!found->isVisible())
            return nullptr;
        auto *query = found->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
        // Typing replaces the selected text, so a second find does not add to the first query. An
        // empty `text` sends no keys and leaves the field as it was.
        query->selectAll();
        QTest::keyClicks(query, text);
        return waitFor([&] { return !found->isFinding(); }) ? found : nullptr;
    }

    // Selects every result and waits until the selection is counted.
    static bool selectAll(FindWindow *found)
    {
        found->findChild<QTableView *>(QStringLiteral("FindResults"))->selectAll();
        // The count arrives some time after the selection changes. Any "selected" in the status
        // ends the wait, so call this only once a new find has replaced the earlier selection.
        return waitFor([&] { return found->statusText().contains("selected"); });
    }

    // Looks the button up by its object name, which must match exactly, and clicks it as a user
    // would.
    static void trigger(FindWindow *found, const char *action)
    {
        QTest::mouseClick(found->findChild<QToolButton *>(QLatin1String(action)), Qt::LeftButton);
    }

    // Walks down from the root by child positions: {} is the root itself, {0} is textures, {0, 0}
    // textures/walls and {0, 1} textures/sky. Positions are not checked here. The result belongs
    // to the archive now open, so fetch it again after opening another.
    const DirectoryNode *node(std::initializer_list<int> rows) const
    {
        const DirectoryNode *at = &window->archives()->tree().root();
        for (const int row : rows)
            at = at->child(row);
        return at;
    }

    // Members are destroyed in reverse order, so the window goes before the directory that its
    // archive lies in.
    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(FindFromMainWindowTest, CtrlFAndTheTreeMenuOpenTheFindWindow)
{
    // With no query every file matches, hence 8 of 8.
    FindWindow *found = find(QString());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->statusText(), "8 of 8 files");
    EXPECT_TRUE(found->findChild<QLineEdit *>(QStringLiteral("FindQuery"))->hasFocus());

    // On a directory: what lies in it and below.
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    ShownMenu shown;
    // Set up before the right click, because the answer must be waiting when the menu opens;
    // `shown` then tells what the menu offered.
    answerNextMenu(QStringLiteral("FindInDirectoryAction"), shown);
    rightClick(c.tree, static_cast<DirectoryModel *>(c.tree->model())->indexOf(node({0})));
    EXPECT_TRUE(shown.enabled.contains("FindInArchiveAction"));
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    // Both numbers count within the scope: three files in walls and one in sky.
    EXPECT_EQ(found->statusText(), "4 of 4 files in textures");
    // Ctrl+F from the list: the whole archive again, in the same window.
    ASSERT_TRUE(listDirectory(*window, node({0, 0})));
    ASSERT_TRUE(showActive(window.get()));
    c.list->setFocus();
    QTest::keyClick(c.list, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    // A total of 8 instead of 4 shows that the earlier scope is gone.
    EXPECT_EQ(found->statusText(), "8 of 8 files");
    EXPECT_EQ(window->findWindow(), found);

    // Another archive: the query runs again on it.
    QTest::keyClicks(found->findChild<QLineEdit *>(QStringLiteral("FindQuery")), "o");
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    const std::string other =
        dir.write("other.rez", rezwriter::buildArchive(DirLayout{"", {{"bottle", "DAT", "b"}, {"cork", "DAT", "c"}}, {}}));
    openThroughDialog(*window, other);
    // Being idle is not enough, since the window may still be so with the old archive's results;
    // the text settles it. Both names, bottle and cork, contain the "o" of the query, hence 2 of
    // 2.
    ASSERT_TRUE(waitFor([&] { return !found->isFinding() && found->statusText() == "2 of 2 files"; }))
        << found->statusText().toStdString();
}

TEST_F(FindFromMainWindowTest, NothingToFindBeforeAnArchiveIsOpen)
{
    // A second main window, since the fixture's own already has an archive open.
    MainWindow fresh;
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    auto *tree = fresh.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    // Goes through the whole application's windows, so it holds whether no Find window exists or
    // one exists but stays hidden.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "FindWindow" && top->isVisible());
}

TEST_F(FindFromMainWindowTest, RipSelectedRipsWhereARipOfTheirDirectoriesWould)
{
    // QSignalSpy::wait() answers to signals emitted after it is called, so each wait below stands
    // for a rip of its own.
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    FindWindow *found = find("door");
    ASSERT_TRUE(found);
    ASSERT_TRUE(selectAll(found));
    QTest::keyClick(found->findChild<QTableView *>(QStringLiteral("FindResults")), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("sounds/door.WAV")), "door bytes");
    EXPECT_EQ(readFile(dir.file("other/door.WAV")), "another door");
    // The listing includes folders and the archive itself, so an exact match also proves that
    // nothing else was written.
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{dir.file("other"), dir.file("other/door.WAV"),
                                                                dir.file("quarn.rez"), dir.file("sounds"),
                                                                dir.file("sounds/door.WAV")}));
    // "door bytes" is 10 bytes and "another door" 12, together 22. The two files share no folder
    // below the root, so the root is named.
    EXPECT_EQ(window->statusText().toStdString(), "Ripped 2 files (22 bytes) into " + dir.path() + "/");

    // Told in the folder that holds them all.
    found->findChild<QLineEdit *>(QStringLiteral("FindQuery"))->setText("walls/");
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    ASSERT_TRUE(selectAll(found));
    trigger(found, "RipSelectedButton");
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readFile(dir.file("textures/walls/WALLPAPER.txt")), std::string(1'200'000, 'w'));
    // 20.6 kB, 9 bytes and 1,200,000 bytes make about 1,221,000; divided by 1,048,576 that is
    // 1.16, shown as 1.2 MB.
    EXPECT_EQ(window->statusText().toStdString(), "Ripped 3 files (1.2 MB) into " + dir.path() + "/textures/walls/");
}

TEST_F(FindFromMainWindowTest, SavePicturesWritesEachSelectedTextureAsPng)
{
    // The same signal ends a saving of pictures as ends a rip.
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
    // The picture is decoded to raw RGB, so the check does not depend on how the PNG was
    // compressed. The length 24 (8 pixels of 3 bytes) must be given, or the string would end at
    // its first zero byte.
    EXPECT_EQ(runTool(dir, "convert " + shellQuoted(dir.file("textures/sky/dusk.png")) + " -depth 8 rgb:-").out,
              std::string("\xFF\0\0\xFF\0\0\0\0\xFF\0\0\xFF\xFF\0\0\xFF\0\0\0\0\xFF\0\0\xFF", 24));
    EXPECT_EQ(runTool(dir, "identify -format %wx%h " + shellQuoted(dir.file("textures/walls/brick01.png"))).out,
              "200x100");
    // Of the 8 files selected, dusk and brick01 are textures and 6 are not. The root is named
    // though both pictures lie under textures, as the selection reaches beyond that folder.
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
    // The tree's selection changes at once, but the list is filled later by this timer, so the row
    // cannot be checked yet.
    EXPECT_TRUE(c.listTimer->isActive());
    // Row 0 could also be selected in another directory's list. Comparing addresses makes sure
    // that the list holds the entries of textures/sky itself.
    ASSERT_TRUE(waitFor([&] { return window->selectedRow() == 0 && c.listModel->entries() == &node({0, 1})->entries(); }));
    auto *model = static_cast<DirectoryModel *>(c.tree->model());
    EXPECT_TRUE(c.tree->isExpanded(model->indexOf(node({}))));
    EXPECT_TRUE(c.tree->isExpanded(model->indexOf(node({0}))));
    ASSERT_TRUE(waitFor([&] { return c.preview->isVisible(); }));
    EXPECT_TRUE(c.list->hasFocus());

    // In the directory on show already: the row alone changes.
    found->findChild<QLineEdit *>(QStringLiteral("FindQuery"))->setText("sky/");
    ASSERT_TRUE(waitFor([&] { return !found->isFinding(); }));
    // Showing in the tree moved the focus to the main window's list, so the Find window is called
    // up again before the next keys.
    found->findIn(nullptr);
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(found->findChild<QTableView *>(QStringLiteral("FindResults")), Qt::Key_Return);
    EXPECT_EQ(window->selectedNode(), node({0, 1}));
    // Read without waiting, because the list already holds this directory.
    EXPECT_EQ(window->selectedRow(), 0);
}

TEST_F(FindFromMainWindowTest, DragsFromTheListAndTheTreeOfferRippedFiles)
{
    // A row of the list: the file.
    ASSERT_TRUE(listDirectory(*window, node({0, 0})));
    EXPECT_TRUE(c.list->dragEnabled());
    // Asks the model directly for what a drag would carry. The caller owns the returned object,
    // hence the unique_ptr.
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
    // Two folders, walls and sky, and the four files in them.
    EXPECT_EQ(filesUnder(folder).size(), 6u);
    // The whole archive: a folder named after it.
    std::unique_ptr<QMimeData> whole(model->mimeData({model->indexOf(node({}))}));
    ASSERT_TRUE(whole);
    const std::string root = whole->urls()[0].toLocalFile().toStdString();
    // The folder takes the archive's file name without its ".rez".
    EXPECT_TRUE(root.ends_with("/quarn")) << root;
    EXPECT_EQ(readFile(root + "/other/door.WAV"), "another door");
    // The files offered for dragging are written elsewhere: beside the archive nothing has
    // appeared.
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{dir.file("quarn.rez")});
}

TEST_F(FindFromMainWindowTest, ByKeyboardAloneFindsRipsAndSavesTheWallTextures)
{
    QSignalSpy finished(window.get(), &MainWindow::bulkRipFinished);
    c.tree->setFocus();
    QTest::keyClick(c.tree, Qt::Key_F, Qt::ControlModifier);
    FindWindow *found = window->findWindow();
    ASSERT_TRUE(found->isVisible());
    // A widget reports hasFocus() only while its window is active, so the window is activated
    // before the focus is checked.
    ASSERT_TRUE(showActive(found));
    auto *query = found->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
    auto *rows = found->findChild<QTableView *>(QStringLiteral("FindResults"));
    ASSERT_TRUE(query->hasFocus());
    // The pattern is matched against the path regardless of case: textures/walls/brick01.DTX fits
    // through its folder's name, while Brick02.PCX, WALLPAPER.txt and wallhit.WAV fail on the
    // ending.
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

    // The menu key (which highlights the menu's first item), down to Save
    // Pictures as PNG, Enter.
    ASSERT_TRUE(showActive(found));
    rows->setFocus();
    // Must be in place before the menu key is pressed. An ASSERT that fails inside leaves the
    // lambda alone, not the test.
    answerNextPopupMenu([](QMenu *menu) {
        ASSERT_TRUE(waitFor([&] { return menu->activeAction() != nullptr; }));
        EXPECT_EQ(menu->activeAction()->objectName(), "ShowInTreeAction");
        // Two steps down lead from the first item to the third.
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        EXPECT_EQ(menu->activeAction()->objectName(), "SavePicturesAction");
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(rows, Qt::Key_Menu);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(runTool(dir, "identify -format %wx%h " + shellQuoted(dir.file("textures/walls/brick01.png"))).out,
              "200x100");
    // A single file's folder is its own directory, and the wording turns singular.
    EXPECT_EQ(window->statusText().toStdString(), "Saved 1 picture into " + dir.path() + "/textures/walls/");

    // Enter shows it in the tree; Esc, Esc closes the Find window.
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(window->selectedNode(), node({0, 0}));
    // The main window comes to the front; only then the Find window again,
    // or the main window's turn could come after it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(showActive(found));
    rows->setFocus();
    // The first Esc leads from the results back to the query, the second closes the window.
    QTest::keyClick(rows, Qt::Key_Escape);
    EXPECT_TRUE(query->hasFocus());
    QTest::keyClick(query, Qt::Key_Escape);
    EXPECT_FALSE(found->isVisible());
}
