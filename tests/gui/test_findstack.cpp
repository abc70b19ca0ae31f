// The Find window over archives in load order.

#include "tests/gui/findtestsupport.h"

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// A base archive, a patch and a mod over it, in load order. The patch
// replaces the base's brick (its folder in other letters) and door; the mod
// replaces the patch's brick and adds moss.
class FindStackTest : public FindWindowTest {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can rely on the action
    // and the five rows. On top lie readme, brick, sky, moss and door; beneath them lie the base's
    // brick and door and the patch's BRICK.
    void SetUp() override
    {
        FindWindowTest::SetUp();
        // Each version has bytes of its own, so a test can tell by text or size which one it got:
        // the doors are `d0` (2 bytes) and `d1 d1` (5), the bricks `b0`, `b1` and `b2 b2 b2` (8).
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
        // The order of this vector is the load order: a later archive wins over an earlier one,
        // and an entry's `archive` is the index here, 1 for the patch.
        stack = std::make_shared<const ArchiveStack>(std::vector<std::shared_ptr<const OpenArchive>>{base, patch, mod});
        window->setArchives(stack);
        shadowedAction = window->findChild<QAction *>(QStringLiteral("ShowShadowedAction"));
        ASSERT_TRUE(shadowedAction);
        // The search that setArchives() starts ends later; without this wait a test could read the
        // rows before they are there.
        ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == 5; }));
    }

    // The rows, one a line: path, then the Archive cell.
    std::string listed() const
    {
        // Line n of shown() is paired with row n of the model, so the Archive cells are right as
        // long as shown() lists the rows in order.
        std::string text;
        std::istringstream paths(shown());
        std::string path;
        for (int row = 0; std::getline(paths, path); ++row)
            text += path + ' ' + model->index(row, FindResultsModel::ArchiveColumn).data().toString().toStdString() + '\n';
        return text;
    }

    // Toggles with Ctrl+H and succeeds once the listing differs from the one before. So a call has
    // to change the rows: asking for the state already set, or under a query with no shadowed
    // versions to add or drop, runs out the wait and gives false.
    bool showShadowed(bool on)
    {
        const std::string before = listed();
        rows->setFocus();
        if (shadowedAction->isChecked() != on)
            QTest::keyClick(rows, Qt::Key_H, Qt::ControlModifier);
        return shadowedAction->isChecked() == on && waitFor([&] { return !window->isFinding() && listed() != before; });
    }

    // Held by the fixture as well, so the tree nodes the tests compare with outlive the window's
    // own use of the stack.
    std::shared_ptr<const ArchiveStack> stack;
    QAction *shadowedAction = nullptr;
};

} // namespace

TEST_F(FindStackTest, ArchiveColumnNamesWhereEachFileComesFromAndSortsByIt)
{
    // ColumnCount stands for the columns of a single archive; the Archive column is one more,
    // after them.
    ASSERT_EQ(model->columnCount(), FindResultsModel::ColumnCount + 1);
    EXPECT_EQ(model->headerData(FindResultsModel::ArchiveColumn, Qt::Horizontal).toString(), "Archive");
    EXPECT_EQ(listed(), "readme.TXT base.rez\ntextures/brick.DTX mod.rez\ntextures/sky.DTX base.rez\n"
                        "textures/moss.DTX mod.rez\nsounds/door.WAV patch.rez\n");
    // By archive in load order, each archive's files by folder.
    QHeaderView *header = rows->horizontalHeader();
    // Load order is not name order: by name, mod.rez would come before patch.rez.
    const char *ascending = "readme.TXT base.rez\ntextures/sky.DTX base.rez\nsounds/door.WAV patch.rez\n"
                            "textures/brick.DTX mod.rez\ntextures/moss.DTX mod.rez\n";
    const char *descending = "textures/moss.DTX mod.rez\ntextures/brick.DTX mod.rez\nsounds/door.WAV patch.rez\n"
                             "textures/sky.DTX base.rez\nreadme.TXT base.rez\n";
    // The first click on a column sorts ascending and the second turns the order round, so the two
    // expectations have to run in this sequence.
    for (const char *expected : {ascending, descending}) {
        // The header takes its mouse events on its viewport; the point lies 5 pixels into the
        // section, at half its height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(FindResultsModel::ArchiveColumn) + 5, header->height() / 2));
        EXPECT_TRUE(waitFor([&] { return !window->isFinding() && listed() == expected; })) << listed();
    }

    // One archive again: the four columns of today, and no Show Shadowed.
    window->setArchives(stackOf(archive));
    // Eight rows are the archive that FindWindowTest sets up, no longer the stack's five.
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

    // The first folder of the merged tree, which bears the base's spelling, `textures`, and not
    // the patch's `Textures`.
    const DirectoryNode *textures = stack->tree().root().child(0);
    ASSERT_EQ(textures->text(), "textures");
    // Files come first, shadowed versions after them. A version is shadowed by the next archive
    // above that has the file, not by the one on top: the base's brick names patch.rez, though
    // mod.rez wins. The path takes the merged folder's spelling but the version's own file name,
    // hence `textures/BRICK.DTX`.
    const struct {
        const char *query;
        // Null searches the whole stack; a folder narrows the total too, from 5 files to 3.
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
        // The scope is set before the query, so that the search find() waits for runs within it.
        window->findIn(c.scope);
        ASSERT_TRUE(find(c.query)) << c.query;
        EXPECT_EQ(listed(), c.rows) << c.query;
        EXPECT_EQ(window->statusText(), c.status) << c.query;
    }

    // Greyed as disabled text, with the version's own size; never selectable.
    window->findIn(nullptr);
    // Row 0 is the mod's brick, row 1 the base's and row 2 the patch's.
    ASSERT_TRUE(find("brick"));
    // Read from the running palette, so the check doesn't depend on the theme.
    const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // An invalid value leaves the colour to the view, which then draws the file as ordinary text.
    EXPECT_FALSE(model->index(0, FindResultsModel::NameColumn).data(Qt::ForegroundRole).isValid());
    for (const int row : {1, 2}) {
        for (int column = 0; column < model->columnCount(); ++column)
            EXPECT_EQ(model->index(row, column).data(Qt::ForegroundRole).value<QColor>(), grey) << row << ' ' << column;
        EXPECT_FALSE(model->flags(model->index(row, 0)) & Qt::ItemIsSelectable);
        EXPECT_FALSE(model->flags(model->index(row, 0)) & Qt::ItemIsDragEnabled);
    }
    // `b0` and `b1` have 2 bytes each, the mod's `b2 b2 b2` has 8.
    EXPECT_EQ(model->index(1, FindResultsModel::SizeColumn).data().toString(), "2");
    EXPECT_EQ(model->index(2, FindResultsModel::SizeColumn).data().toString(), "2");
    EXPECT_EQ(model->index(0, FindResultsModel::SizeColumn).data().toString(), "8");

    // Off again: the files alone.
    ASSERT_TRUE(showShadowed(false));
    // The query is still `brick`, so three rows shrink to the mod's one, and the status drops its
    // second part.
    EXPECT_EQ(listed(), "textures/brick.DTX mod.rez\n");
    EXPECT_EQ(window->statusText(), "1 of 5 files");
}

TEST_F(FindStackTest, ShadowedRowsAreNeverRippedDraggedOrShownInTheTree)
{
    ASSERT_TRUE(showShadowed(true));
    ASSERT_TRUE(find("door"));
    ASSERT_EQ(listed(), "sounds/door.WAV patch.rez\nsounds/door.WAV shadowed by patch.rez\n");
    // One inner list for each time the signal is sent, so a doubled request shows as well as a
    // wrong one.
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
    // 5 bytes is `d1 d1` alone; with the base's `d0` counted in, it would be 7.
    ASSERT_TRUE(waitFor([&] { return window->statusText() == "1 of 5 files; 1 shadowed version; 1 selected, 5 bytes"; }))
        << window->statusText().toStdString();
    QTest::keyClick(rows, Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(ripped.size(), 1u);
    ASSERT_EQ(ripped[0].size(), 1u);
    EXPECT_EQ(ripped[0][0].entry().archive, 1);
    EXPECT_EQ(ripped[0][0].node, stack->tree().root().child(1));

    // The selection can't hold the shadowed row, so its index is added by hand, and mimeData() has
    // to drop it itself. The caller owns the data returned.
    std::unique_ptr<QMimeData> data(model->mimeData(rows->selectionModel()->selection().indexes()
                                                    + QModelIndexList{model->index(1, 0)}));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(readFile(data->urls()[0].toLocalFile().toStdString()), "d1 d1");
    // Null rather than empty data: a Qt view starts no drag when it gets null.
    EXPECT_EQ(model->mimeData({model->index(1, 0)}), nullptr);

    // NoUpdate moves the current index to the shadowed row and leaves the selection on the file,
    // so the two disagree when Return is pressed.
    rows->selectionModel()->setCurrentIndex(model->index(1, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(rows, Qt::Key_Return);
    ASSERT_EQ(shownInTree.size(), 1u);
    EXPECT_EQ(shownInTree[0].node, stack->tree().root().child(1));
}

TEST_F(FindStackTest, ShowShadowedHasARoleAndANameAndIsRemembered)
{
    QStringList controls;
    // The name is collected once for each time the walk meets the button, so a button that can't
    // be reached, or is met twice, fails the comparison below.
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
    // Off has to be stored too: `restored` is checked by now, and restoring must clear it again.
    shadowedAction->setChecked(false);
    window->saveSettings(settings);
    restored.restoreSettings(settings);
    EXPECT_FALSE(restored.findChild<QAction *>(QStringLiteral("ShowShadowedAction"))->isChecked());
}

TEST_F(FindStackTest, ContainingSearchesTheVersionOnTopAlone)
{
    // `rows` holds the path, the number of matches and the offset of the first: `b2 b2 b2` has
    // `b2` 3 times from 0, and `s0` has `0` once, at 1. The base's `b0` and `d0` contain a `0` as
    // well, but lie beneath other versions.
    const struct {
        const char *containing;
        const char *rows;
        const char *archives;
    } cases[] = {
        {"b2", "textures/brick.DTX 3 0\n", "mod.rez"},
        // The brick's versions below the mod's are not the stack's.
        {"b1", "", ""},
        {"b0", "", ""},
        {"d1", "sounds/door.WAV 2 0\n", "patch.rez"},
        {"0", "textures/sky.DTX 1 1\n", "base.rez"},
    };
    // The toggle makes no difference to a content search: the rows stay the same, and the status
    // has no count of shadowed versions even when it is on.
    for (const bool shadowed : {false, true}) {
        shadowedAction->setChecked(shadowed);
        for (const auto &c : cases) {
            ASSERT_TRUE(findContaining(c.containing)) << c.containing;
            EXPECT_EQ(matchesShown(), c.rows) << c.containing;
            // With no rows this index is invalid and its data empty, which is what `archives` says
            // for those cases.
            EXPECT_EQ(model->index(0, FindResultsModel::ArchiveColumn).data().toString().toStdString(), c.archives)
                << c.containing;
            // The first character of `rows` decides: an empty text starts with its terminator,
            // which counts as false.
            EXPECT_EQ(window->statusText(), *c.rows ? "1 of 5 files" : "0 of 5 files") << c.containing;
        }
    }
}
