// The Find window's Containing: the files the path query finds, searched
// for text or bytes on a worker, listed as they are found.

#include "tests/gui/findtestsupport.h"
#include "ui/findcontent.h"

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
using rezwriter::FileLayout;

namespace {

// Types into the Find window's Containing field and checks the rows, counts and status that come
// back. A changed text, query or scope starts a search that reports rows and progress while it
// runs, so the tests wait for it to end before they compare results. The small archive of the
// fixture gives exact offsets. A generated one of many files keeps a search busy long enough to
// change the query, close the window or destroy it from within a signal. Changing this number also
// changes the sizes, counts and last offset the tests expect.
constexpr int ManyFiles = 3000;

// Files of 8 KiB in ten folders, each holding "needle" once; the file
// numbered 1234 holds "haystack" too.
DirLayout manyNeedles()
{
    DirLayout root;
    for (int d = 0; d < 10; ++d) {
        DirLayout folder{"folder" + std::to_string(d), {}, {}};
        // Folder d takes the numbers from d * 300 up to but not including (d + 1) * 300, so file
        // 1234 lands in folder4, which spans 1200 to 1499.
        for (int i = d * ManyFiles / 10; i < (d + 1) * ManyFiles / 10; ++i) {
            std::string bytes(8192, '.');
            // The offset tells files apart: file 1234 has its needle at 34 and file 2999 at 99. It
            // ends at byte 105 at the latest, well clear of the haystack at 4000.
            bytes.replace(static_cast<std::size_t>(i % 100), 6, "needle");
            if (i == 1234)
                bytes.replace(4000, 8, "haystack");
            folder.files.push_back(FileLayout{"f" + std::to_string(i), "BIN", bytes});
        }
        root.dirs.push_back(std::move(folder));
    }
    return root;
}

} // namespace

TEST_F(FindWindowTest, ContainingListsTheFilesThatHoldTextOrBytesWithTheirMatches)
{
    // Before any content search the model has only its usual columns; the two for matches come and
    // go with the Containing text.
    EXPECT_EQ(model->columnCount(), FindResultsModel::ColumnCount);
    const struct {
        const char *name;
        const char *containing;
        bool matchCase;
        bool hex;
        // One line per row, in the order shown. In "another door", for example, door starts at 8
        // and the bytes 6f 6f at 9, which gives "other/door.WAV 1 8" and "other/door.WAV 1 9".
        // Overlapping matches count too: a run of 1,200,000 equal bytes has 1,200,000 - 4 + 1 =
        // 1,199,997 places where four of them start, and one lost at the border between two parts
        // would show in the number.
        const char *rows; // path, matches, first at
        const char *status;
    } cases[] = {
        {"text", "door", false, false, "sounds/door.WAV 1 0\nother/door.WAV 1 8\n", "2 of 8 files"},
        {"text folded", "DOOR", false, false, "sounds/door.WAV 1 0\nother/door.WAV 1 8\n", "2 of 8 files"},
        {"Match Case", "Door", true, false, "", "0 of 8 files"},
        {"Match Case, the same letters", "door", true, false, "sounds/door.WAV 1 0\nother/door.WAV 1 8\n",
         "2 of 8 files"},
        {"in three files", "BYTES", false, false,
         "textures/walls/Brick02.PCX 1 4\nsounds/door.WAV 1 5\nsounds/wallhit.WAV 1 4\n", "3 of 8 files"},
        {"every place a match starts, across the parts of a large file", "77 77 77 77", false, true,
         "textures/walls/WALLPAPER.txt 1199997 0\n", "1 of 8 files"},
        {"hex", "6f 6f", false, true, "sounds/door.WAV 1 1\nother/door.WAV 1 9\n", "2 of 8 files"},
        {"hex without spaces, Match Case left over", "6F6F", true, true, "sounds/door.WAV 1 1\nother/door.WAV 1 9\n",
         "2 of 8 files"},
        {"no match", "zebra", false, false, "", "0 of 8 files"},
        {"bad hex", "5", false, true, "", "Not bytes in hex (two digits each): \"5\""},
        {"bad hex word", "52 4G", false, true, "", "Not bytes in hex (two digits each): \"4G\""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(findContaining(QString::fromUtf8(c.containing), c.matchCase, c.hex)) << c.name;
        EXPECT_EQ(matchesShown(), c.rows) << c.name;
        EXPECT_EQ(window->statusText(), c.status) << c.name;
        // A pattern that is refused must leave the window idle as well, not waiting for a search
        // that was never started.
        EXPECT_FALSE(window->isFinding()) << c.name;
    }
    // A character Windows-1252 cannot write.
    window->findChild<QCheckBox *>(QStringLiteral("FindHex"))->setChecked(false);
    window->findChild<QLineEdit *>(QStringLiteral("FindContaining"))->setText(QString::fromUtf8("\xE4\xB8\xAD"));
    // Checked without a wait: the pattern is refused as soon as it is typed, and the rows of the
    // last find go with it.
    EXPECT_EQ(window->statusText(), "The pattern holds a character that Windows-1252 has no byte for");
    EXPECT_EQ(model->rowCount(), 0);

    // The two columns of a content find, right-aligned, after the others.
    ASSERT_TRUE(findContaining("door"));
    EXPECT_EQ(model->columnCount(), FindResultsModel::ColumnCount + 2);
    EXPECT_EQ(model->headerData(model->matchesColumn(), Qt::Horizontal).toString(), "Matches");
    EXPECT_EQ(model->headerData(model->firstMatchColumn(), Qt::Horizontal).toString(), "First at");
    EXPECT_EQ(model->index(1, model->firstMatchColumn()).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    // Row 1 is other/door.WAV, where the match starts at byte 8; the tip gives the place in hex
    // and in decimal.
    EXPECT_EQ(model->index(1, model->firstMatchColumn()).data(Qt::ToolTipRole).toString(), "At 0x8 (8) in the file");
    // Hex has no letters' case to match.
    EXPECT_TRUE(window->findChild<QCheckBox *>(QStringLiteral("FindMatchCase"))->isEnabled());
    window->findChild<QCheckBox *>(QStringLiteral("FindHex"))->setChecked(true);
    EXPECT_FALSE(window->findChild<QCheckBox *>(QStringLiteral("FindMatchCase"))->isEnabled());

    // Empty again: the window as it always was.
    ASSERT_TRUE(findContaining(""));
    // Clearing the text takes the two extra columns away again and lists all the files the path
    // query finds.
    EXPECT_EQ(model->columnCount(), FindResultsModel::ColumnCount);
    EXPECT_EQ(model->rowCount(), 8);
    EXPECT_EQ(window->statusText(), "8 of 8 files");
}

TEST_F(FindWindowTest, ContainingSearchesWhatThePathQueryFindsInItsScope)
{
    const DirectoryNode *sounds = tree->root().child(1);
    const struct {
        const char *name;
        const DirectoryNode *scope;
        const char *query;
        const char *containing;
        const char *rows;
        // The total counts the files in the scope, not those the path query left over: "*.wav"
        // still says "of 8", while a search in sounds says "of 2".
        const char *status;
    } cases[] = {
        {"a path query", nullptr, "*.wav", "bytes", "sounds/door.WAV 1 5\nsounds/wallhit.WAV 1 4\n", "2 of 8 files"},
        {"a path query leaving the match out", nullptr, "wall", "door", "", "0 of 8 files"},
        {"a scope", sounds, "", "door", "sounds/door.WAV 1 0\n", "1 of 2 files in sounds"},
        {"a scope and a path query", sounds, "hit", "bytes", "sounds/wallhit.WAV 1 4\n", "1 of 2 files in sounds"},
    };
    for (const auto &c : cases) {
        // The window keeps its text and query from one case to the next, so each case sets scope,
        // query and text anew; only the result after the last of them is compared.
        window->findIn(c.scope);
        ASSERT_TRUE(find(c.query)) << c.name;
        ASSERT_TRUE(findContaining(c.containing)) << c.name;
        EXPECT_EQ(matchesShown(), c.rows) << c.name;
        EXPECT_EQ(window->statusText(), c.status) << c.name;
    }

    // Sorted by Matches, most first on the first click; by Name, found anew.
    window->findIn(nullptr);
    ASSERT_TRUE(find("*.wav"));
    ASSERT_TRUE(findContaining("o", true));
    // With "o" the counts differ, 2 in "door bytes" and 3 in "another door", so sorting by Matches
    // has something to turn round.
    ASSERT_EQ(matchesShown(), "sounds/door.WAV 2 1\nother/door.WAV 3 2\n");
    QHeaderView *header = rows->horizontalHeader();
    const auto clickHeader = [&](int column) {
        // The click goes to the viewport, which is what receives a header's mouse events, and a
        // little inside the section, because its very edge is where a column is resized.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    rows->selectRow(0);
    clickHeader(model->matchesColumn());
    EXPECT_EQ(matchesShown(), "other/door.WAV 3 2\nsounds/door.WAV 2 1\n");
    // sounds/door.WAV was selected as row 0 and is now row 1, so the selection follows the file
    // and not the row number.
    EXPECT_EQ(rows->selectionModel()->selectedRows().value(0).row(), 1); // the selection goes along
    clickHeader(FindResultsModel::FolderColumn);
    // In folder order "other" comes before "sounds". This sort runs the find again, so the result
    // is waited for, unlike the sort by Matches above.
    EXPECT_TRUE(waitFor([&] { return !window->isFinding() && matchesShown() == "other/door.WAV 3 2\nsounds/door.WAV 2 1\n"; }))
        << matchesShown();
}

TEST_F(FindWindowTest, ContentResultsAreRippedDraggedAndShownAsPathResultsAre)
{
    ASSERT_TRUE(findContaining("door"));
    std::vector<std::vector<EntryRef>> ripped;
    QObject::connect(window.get(), &FindWindow::ripRequested, window.get(),
                     [&](const std::vector<EntryRef> &entries, BulkPlan::Pictures) { ripped.push_back(entries); });
    std::vector<EntryRef> shownInTree;
    QObject::connect(window.get(), &FindWindow::showInTree, window.get(),
                     [&](const EntryRef &entry) { shownInTree.push_back(entry); });
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    // The two files hold 10 and 12 bytes, "door bytes" and "another door", which makes the 22.
    ASSERT_TRUE(waitFor([&] { return window->statusText() == "2 of 8 files; 2 selected, 22 bytes"; }))
        << window->statusText().toStdString();
    QTest::keyClick(rows, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(ripped.size(), 1u);
    ASSERT_EQ(ripped[0].size(), 2u);
    // Entries are told in row order, each as its directory and its index there: first the one in
    // sounds, then the one in other.
    EXPECT_EQ(ripped[0][0], (EntryRef{tree->root().child(1), 0}));
    EXPECT_EQ(ripped[0][1], (EntryRef{tree->root().child(2), 0}));

    std::unique_ptr<QMimeData> data(model->mimeData(rows->selectionModel()->selectedIndexes()));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 2);
    EXPECT_EQ(readFile(data->urls()[1].toLocalFile().toStdString()), "another door");

    // NoUpdate moves the current row and leaves both rows selected, so the single entry told below
    // shows that Return goes by the current row and not by the selection.
    rows->selectionModel()->setCurrentIndex(model->index(1, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_EQ(shownInTree.size(), 1u);
    EXPECT_EQ(shownInTree[0], (EntryRef{tree->root().child(2), 0}));

    // The grid shows the textures that hold it, as thumbnails.
    ASSERT_TRUE(find("*.dtx"));
    ASSERT_TRUE(findContaining("00", false, true));
    ASSERT_EQ(model->rowCount(), 2);
    window->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->trigger();
    ASSERT_TRUE(grid->isVisible());
    grid->viewport()->repaint();
    // The thumbnail is not ready when first asked for, so the role is read again until an image of
    // the texture's own size, 4 by 2, comes back.
    EXPECT_TRUE(waitFor([&] {
        return model->index(1, 0).data(FindResultsModel::ThumbnailRole).value<QImage>().size() == QSize(4, 2);
    }));
}

TEST_F(FindWindowTest, ANewQueryStopsTheSearchUnderWayAndNothingOfItIsShown)
{
    window->setArchives(stackOf(open(manyNeedles(), "many.rez")));
    // The path query has to finish listing first; otherwise its own rows and progress could be
    // taken for those of the content search.
    ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == ManyFiles; }));
    auto *containing = window->findChild<QLineEdit *>(QStringLiteral("FindContaining"));
    // The first files found come in while the rest are read: then the query changes.
    int rowsThen = -1;
    std::vector<QString> progress;
    const auto changeOnce = QObject::connect(window->findChild<FindContent *>(), &FindContent::progressed, window.get(), [&] {
        // Acts once, and only when rows have already come in, so that there is something of the
        // old search which must disappear.
        if (rowsThen >= 0 || model->rowCount() == 0)
            return;
        rowsThen = model->rowCount();
        progress.push_back(window->statusText());
        EXPECT_TRUE(window->isFinding());
        // Changes the text from inside the old search's own progress signal, the hardest moment
        // for it: whatever that search still has on the way must not reach the new list.
        containing->setText("haystack");
    });
    containing->setText("needle");
    ASSERT_TRUE(waitFor([&] { return rowsThen >= 0 && !window->isFinding(); }));
    // The handler refers to locals of this test, while the window belongs to the fixture and
    // outlives them.
    QObject::disconnect(changeOnce);
    EXPECT_GT(rowsThen, 0);
    // Fewer rows than files proves that the first search was cut short and had not simply
    // finished.
    EXPECT_LT(rowsThen, ManyFiles);
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_TRUE(progress[0].contains("; searching, ")) << progress[0].toStdString();
    // 3000 files of 8192 bytes are 24,576,000 bytes, or 23.4 when divided by 1024 twice.
    EXPECT_TRUE(progress[0].endsWith(" of 23.4 MB read")) << progress[0].toStdString();
    // A single row: had anything from the needle search slipped in late, it would be listed here
    // too.
    EXPECT_EQ(matchesShown(), "folder4/f1234.BIN 1 4000\n");
    EXPECT_EQ(window->statusText(), "1 of 3,000 files");

    // And back: every file, once.
    containing->setText("needle");
    // This relies on setText marking the window as finding before it returns; otherwise the wait
    // would end on the old result.
    ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
    EXPECT_EQ(model->rowCount(), ManyFiles);
    // The last row is file 2999, whose needle starts at 2999 % 100 = 99.
    EXPECT_EQ(model->index(ManyFiles - 1, model->firstMatchColumn()).data().toString(), "99");
}

TEST_F(FindWindowTest, ClosingTheWindowStopsTheSearchAndOpeningItRunsItAgain)
{
    window->setArchives(stackOf(open(manyNeedles(), "many.rez")));
    ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == ManyFiles; }));
    auto *containing = window->findChild<QLineEdit *>(QStringLiteral("FindContaining"));
    bool closed = false;
    const auto closeOnce = QObject::connect(model, &QAbstractItemModel::rowsInserted, window.get(), [&] {
        if (closed)
            return;
        // Set before closing, so that rows inserted while the window closes do not close it a
        // second time.
        closed = true;
        window->close();
        EXPECT_FALSE(window->isFinding()); // at once, not after the rest is read
    });
    containing->setText("needle");
    ASSERT_TRUE(waitFor([&] { return closed; }));
    QObject::disconnect(closeOnce);
    // Rows are missing, so the search really stopped early; the later full count then has to come
    // from a new run.
    EXPECT_LT(model->rowCount(), ManyFiles);
    EXPECT_FALSE(window->isFinding());

    // Open again: the search runs to its end.
    window->findIn(nullptr);
    ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == ManyFiles; })) << model->rowCount();
    EXPECT_EQ(window->statusText(), "3,000 of 3,000 files");

    // Gone in the middle of a search: the worker ends with the step in hand.
    bool gone = false;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, window.get(), [&] { gone = true; });
    // Every generated file holds this shorter text as well, so rows are sure to come in, and the
    // changed text is what starts a new search.
    containing->setText("needl");
    ASSERT_TRUE(waitFor([&] { return gone; }));
    // Destroys the window while its worker may still be reading. There is nothing to compare
    // afterwards: the test passes if this returns without a crash or a hang.
    window.reset();
}

TEST_F(FindWindowTest, ContainingHasARoleANameAndAltKeysAndLeavesTabAsItWas)
{
    auto *containing = window->findChild<QLineEdit *>(QStringLiteral("FindContaining"));
    auto *matchCase = window->findChild<QCheckBox *>(QStringLiteral("FindMatchCase"));
    auto *hex = window->findChild<QCheckBox *>(QStringLiteral("FindHex"));
    ASSERT_TRUE(containing && matchCase && hex);
    QStringList controls;
    // The filter keeps the order in which the controls are reached, so the comparison below checks
    // that order along with names and roles.
    for (const AccessibleControl &control : reachableControls(window.get()))
        if (control.object == containing || control.object == matchCase || control.object == hex)
            controls << control.object->objectName() + ": " + control.name + " "
                            + QString::number(int(control.role));
    EXPECT_EQ(controls, (QStringList{QStringLiteral("FindContaining: Containing %1").arg(int(QAccessible::EditableText)),
                                     QStringLiteral("FindMatchCase: Match Case %1").arg(int(QAccessible::CheckBox)),
                                     QStringLiteral("FindHex: Hex %1").arg(int(QAccessible::CheckBox))}));

    // Alt+T into the text, Tab through the bar and on to the query.
    query->setFocus();
    QTest::keyClick(query, Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(containing->hasFocus());
    QTest::keyClick(containing, Qt::Key_Tab);
    EXPECT_TRUE(matchCase->hasFocus());
    QTest::keyClick(matchCase, Qt::Key_Tab);
    EXPECT_TRUE(hex->hasFocus());
    QTest::keyClick(hex, Qt::Key_Tab);
    EXPECT_TRUE(query->hasFocus());
    QTest::keyClick(query, Qt::Key_Tab);
    EXPECT_TRUE(rows->hasFocus());
    // Alt+C and Alt+X tick the boxes.
    QTest::keyClick(rows, Qt::Key_C, Qt::AltModifier);
    // Alt+T moves the focus at once, but a button's shortcut plays an animated click that lets go
    // a moment later, so the tick has to be waited for.
    EXPECT_TRUE(waitFor([&] { return matchCase->isChecked(); }));
    QTest::keyClick(matchCase, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return hex->isChecked(); }));

    // Down from the text into the results; Esc there closes the window.
    hex->setChecked(false);
    ASSERT_TRUE(findContaining("door"));
    QTest::keyClick(containing, Qt::Key_Down);
    EXPECT_TRUE(rows->hasFocus());
    EXPECT_EQ(rows->currentIndex().row(), 0);
    containing->setFocus();
    QTest::keyClick(containing, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}
