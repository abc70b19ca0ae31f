// Compare With...: an older archive against the one on show, in the Find
// window, checked against rez diff of the same two archives.

#include "tests/gui/findtestsupport.h"

#include "ui/archivecomparer.h"
#include "ui/comparewindow.h"
#include "ui/filechooser.h"
#include "ui/findcompare.h"
#include "ui/picturecompare.h"

#include <QFileDialog>
#include <QLabel>

#include <regex>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// A 4 x 2 texture: its left half red, its right half `right`.
std::string twoColours(std::uint32_t right)
{
    // Index 1 is red and index 2 is `right`. The pixels are the same for every call, so two such
    // textures differ only in the palette: in 4 of the 8 pixels once decoded.
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF0000;
    palette[2] = right;
    // Two rows of four, each 1 1 2 2, one palette index a pixel.
    return rezwriter::makeDtx(4, 2, palette, std::string("\x01\x01\x02\x02\x01\x01\x02\x02", 8));
}

// The older archive: what the newer one was made from.
DirLayout older()
{
    // Blue on the right here and green in newer(), which makes dusk a modified file of unchanged
    // size.
    DirLayout sky{"sky", {{"dusk", "DTX", twoColours(0x0000FF)}}, {}};
    DirLayout walls{"Walls", {{"BRICK01", "DTX", halves(8, 4)}, {"\xC4rger", "TXT", "umlaut"}}, {}};
    // door stays as it is in newer(), while gone has no partner there and becomes the deleted row.
    DirLayout sounds{"sounds", {{"door", "WAV", "door bytes"}, {"gone", "WAV", "gone bytes"}}, {}};
    return DirLayout{"", {{"readme", "TXT", "read me"}}, {DirLayout{"textures", {}, {sky, walls}}, sounds}};
}

// The newer archive: a texture repainted, a text of the same size changed,
// a sound gone and two files new; the walls' paths differ in case alone
// (Windows-1252 pairs \xC4 with \xE4), which the game takes for the same.
DirLayout newer()
{
    DirLayout sky{"sky", {{"dusk", "DTX", twoColours(0x00FF00)}}, {}};
    DirLayout walls{"walls", {{"brick01", "DTX", halves(8, 4)}, {"\xE4rger", "TXT", "umlaut"}}, {}};
    DirLayout sounds{"sounds", {{"door", "WAV", "door bytes"}, {"bell", "WAV", "new bell"}}, {}};
    // "read it" is as long as "read me", so only a look at the bytes can tell the two readme files
    // apart.
    return DirLayout{"", {{"readme", "TXT", "read it"}, {"notes", "TXT", "new notes"}},
                     {DirLayout{"textures", {}, {sky, walls}}, sounds}};
}

// rez diff's letter for a change, as the Change column names it.
char letterOf(const QString &change)
{
    // An unknown text becomes '?', which no expected list contains, so it fails the comparison
    // rather than passing as Same.
    return change == "Added" ? 'A' : change == "Modified" ? 'M' : change == "Deleted" ? 'D' : change == "Same" ? '=' : '?';
}

// Starts each test with the older and newer archives already compared in a Find window of its own.
// The helpers turn its rows into text, set the query and select a row, waiting for the window to
// settle each time.
class CompareWithTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldPath = dir.write("old.rez", rezwriter::buildArchive(older()));
        newPath = dir.write("new.rez", rezwriter::buildArchive(newer()));
        archive = openAndDump(newPath).archive;
        window = std::make_unique<FindWindow>();
        // The archive on show comes first; compareWith() then names only the older one to hold
        // against it.
        window->setArchives(stackOf(archive));
        window->compareWith(QString::fromStdString(oldPath));
        ASSERT_TRUE(showActive(window.get()));
        query = window->findChild<QLineEdit *>(QStringLiteral("FindQuery"));
        rows = window->findChild<QTableView *>(QStringLiteral("FindResults"));
        model = qobject_cast<FindResultsModel *>(rows->model());
        showSame = window->findChild<QAction *>(QStringLiteral("ShowSameAction"));
        // The helpers and tests use these pointers without asking again, so a renamed control or
        // another model type stops the test here.
        ASSERT_TRUE(query && rows && model && showSame);
        ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
        // Once the work has ended, a comparison must be there; if not, the status line is printed
        // with the failure.
        ASSERT_TRUE(model->comparison()) << window->statusText().toStdString();
    }

    // The rows as rez diff prints them: "M textures/sky/dusk.DTX", one a line.
    std::string shown() const
    {
        std::string text;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString folder = model->index(row, FindResultsModel::FolderColumn).data().toString();
            const QString name = model->index(row, FindResultsModel::NameColumn).data().toString();
            // The column is asked of the model each time, as it exists only during a comparison
            // and is -1 otherwise.
            text += letterOf(model->index(row, model->changeColumn()).data().toString());
            // The root's folder reads "/", and its files are printed by name alone: readme.TXT,
            // but textures/sky/dusk.DTX.
            text += ' ' + (folder == "/" ? name : folder + '/' + name).toStdString() + '\n';
        }
        return text;
    }

    void find(const QString &text)
    {
        query->setText(text);
        ASSERT_TRUE(waitFor([&] { return !window->isFinding(); }));
    }

    // Gives the first row of that name in the order now shown, so a number from before a sort or
    // query may be out of date. With -1, select() gets an invalid index and fails its wait.
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, FindResultsModel::NameColumn).data().toString() == name)
                return row;
        return -1;
    }

    void select(int row)
    {
        // The status line must lose the word "selected" first. Otherwise the last wait could be
        // met by the previous selection, before the window has taken in the new one.
        rows->clearSelection();
        ASSERT_TRUE(waitFor([&] { return !window->statusText().contains("selected"); }));
        // Both are needed: the current index moves to the row, and the selection model then takes
        // in all of its columns.
        rows->setCurrentIndex(model->index(row, 0));
        rows->selectionModel()->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_TRUE(waitFor([&] { return window->statusText().contains("selected"); }));
    }

    // Stands before the window, so that the window is destroyed first.
    TempDir dir;
    std::string oldPath;
    std::string newPath;
    std::shared_ptr<const OpenArchive> archive;
    std::unique_ptr<FindWindow> window;
    // These four belong to the window and are valid only while it lives.
    QLineEdit *query = nullptr;
    QTableView *rows = nullptr;
    FindResultsModel *model = nullptr;
    QAction *showSame = nullptr;
};

} // namespace

TEST_F(CompareWithTest, ListsWhatRezDiffFindsInItsOrder)
{
    showSame->setChecked(true);
    // Five rows that differ and three that are the same.
    ASSERT_TRUE(waitFor([&] { return model->rowCount() == 8; }));
    // rez diff -s --json: one object a line, its path in UTF-8.
    const ToolRun diff = runTool(dir, std::string(REZ_PATH) + " diff -s --json old.rez new.rez");
    // Status 1 is the answer for archives that differ.
    ASSERT_EQ(diff.status, 1) << diff.err;
    // Takes the path and the change from the start of a line: "sounds/bell.WAV" with "added"
    // becomes "A sounds/bell.WAV". The path is used as it is written, with no JSON escapes undone.
    const std::regex line(R"re(\{"path": "(.*)", "change": "(\w+)",)re");
    std::string expected;
    std::istringstream lines(diff.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch found;
        ASSERT_TRUE(std::regex_search(text, found, line)) << text;
        const std::string change = found[2];
        expected += (change == "added" ? 'A' : change == "modified" ? 'M' : change == "deleted" ? 'D' : '=');
        expected += ' ' + found[1].str() + '\n';
    }
    EXPECT_EQ(shown(), expected);
    // The fixed list stands beside the tool's output, so a mistake that tool and window share
    // would still show. The order is the newer archive's, with the deleted file after those left
    // in its directory. The umlaut is now two bytes, as the rows are read in UTF-8.
    EXPECT_EQ(shown(), "M readme.TXT\n"
                       "A notes.TXT\n"
                       "M textures/sky/dusk.DTX\n"
                       "= textures/walls/brick01.DTX\n"
                       "= textures/walls/\xC3\xA4rger.TXT\n"
                       "= sounds/door.WAV\n"
                       "A sounds/bell.WAV\n"
                       "D sounds/gone.WAV\n");
    EXPECT_EQ(window->statusText().toStdString(), "8 of 8 paths; 2 added, 2 modified, 1 deleted, 3 same");
}

TEST_F(CompareWithTest, ThePathQueryAndShowSameChooseTheRows)
{
    struct Case {
        const char *query;
        bool same;
        const char *rows;
    };
    // Queries match the path whatever its case: WALLS finds walls, and *.txt finds .TXT. Both
    // files in walls are the same, so that query lists nothing until Show Same is on.
    const Case cases[] = {
        {"", false, "M readme.TXT\nA notes.TXT\nM textures/sky/dusk.DTX\nA sounds/bell.WAV\nD sounds/gone.WAV\n"},
        {"sounds/", false, "A sounds/bell.WAV\nD sounds/gone.WAV\n"},
        {"sounds/", true, "= sounds/door.WAV\nA sounds/bell.WAV\nD sounds/gone.WAV\n"},
        {"WALLS", false, ""},
        {"WALLS", true, "= textures/walls/brick01.DTX\n= textures/walls/\xC3\xA4rger.TXT\n"},
        {"*.txt", false, "M readme.TXT\nA notes.TXT\n"},
        {"gone", false, "D sounds/gone.WAV\n"},
    };
    for (const Case &c : cases) {
        // Set in every case, because the switch keeps its state from the one before.
        showSame->setChecked(c.same);
        find(QString::fromUtf8(c.query));
        EXPECT_EQ(shown(), c.rows) << c.query << (c.same ? " with Show Same" : "");
    }
}

TEST_F(CompareWithTest, SortsByChangeAndByTheOtherColumns)
{
    rows->sortByColumn(model->changeColumn(), Qt::AscendingOrder);
    // Changes sort as Added, Modified, Deleted, not by alphabet. Rows with the same change keep
    // their list order, so notes comes before bell.
    EXPECT_EQ(shown(), "A notes.TXT\nA sounds/bell.WAV\nM readme.TXT\nM textures/sky/dusk.DTX\nD sounds/gone.WAV\n");
    rows->sortByColumn(model->changeColumn(), Qt::DescendingOrder);
    // The exact reverse, rows of equal change included: bell now comes before notes.
    EXPECT_EQ(shown(), "D sounds/gone.WAV\nM textures/sky/dusk.DTX\nM readme.TXT\nA sounds/bell.WAV\nA notes.TXT\n");
    rows->sortByColumn(FindResultsModel::NameColumn, Qt::AscendingOrder);
    EXPECT_EQ(shown(), "A sounds/bell.WAV\nM textures/sky/dusk.DTX\nD sounds/gone.WAV\nA notes.TXT\nM readme.TXT\n");
    // A query keeps the order asked for.
    find("s");
    // The whole path is searched: bell.WAV and gone.WAV stay because of the "s" in sounds/. Only
    // readme.TXT has none and drops out.
    EXPECT_EQ(shown(), "A sounds/bell.WAV\nM textures/sky/dusk.DTX\nD sounds/gone.WAV\nA notes.TXT\n");
}

TEST_F(CompareWithTest, CompareShowsAModifiedTextureOldOnTheLeft)
{
    FindCompare *compare = window->comparison();
    select(rowOf("dusk.DTX"));
    EXPECT_TRUE(compare->compareAction()->isEnabled());
    compare->compareAction()->trigger();
    // Fetched after the trigger and tested for null first, so the wait never calls into a missing
    // window.
    CompareWindow *shownWindow = compare->compareWindow();
    ASSERT_TRUE(shownWindow && waitFor([&] { return !shownWindow->isComparing(); }));
    ASSERT_EQ(shownWindow->shownPage(), shownWindow->pictures()) << shownWindow->noticeText().toStdString();
    // The right halves differ, blue against green: 2 pixels in each of 2 rows.
    EXPECT_EQ(shownWindow->pictures()->summary(), "4 of 8 pixels differ");
    EXPECT_EQ(shownWindow->findChild<QLabel *>("BeforeName")->text(), "Old: old.rez");
    EXPECT_EQ(shownWindow->findChild<QLabel *>("AfterName")->text(), "New: new.rez");

    // Added and Deleted rows have one version: nothing to compare.
    for (const char *name : {"notes.TXT", "gone.WAV"}) {
        select(rowOf(name));
        EXPECT_FALSE(compare->compareAction()->isEnabled()) << name;
    }
}

TEST_F(CompareWithTest, ADeletedRowIsNeitherShownInTheTreeNorDragged)
{
    QAction *showInTree = window->findChild<QAction *>(QStringLiteral("ShowInTreeAction"));
    QAction *inspect = window->findChild<QAction *>(QStringLiteral("InspectAction"));
    // Selecting does not reorder the rows, so the number holds for the checks below.
    const int gone = rowOf("gone.WAV");
    select(gone);
    EXPECT_FALSE(showInTree->isEnabled());
    EXPECT_FALSE(inspect->isEnabled());
    EXPECT_FALSE(model->flags(model->index(gone, 0)) & Qt::ItemIsDragEnabled);
    // Even when asked directly, past the flag, the model has nothing to hand over for a deleted
    // file.
    EXPECT_EQ(model->mimeData({model->index(gone, 0)}), nullptr);
    // The archive on show has no such entry, so a selected deleted row gives no current one.
    EXPECT_FALSE(window->currentEntry());

    // The counterpart: an added file allows all of it, which shows that the refusals above come
    // from the deletion.
    const int bell = rowOf("bell.WAV");
    select(bell);
    EXPECT_TRUE(showInTree->isEnabled());
    EXPECT_TRUE(inspect->isEnabled());
    EXPECT_TRUE(model->flags(model->index(bell, 0)) & Qt::ItemIsDragEnabled);
    ASSERT_TRUE(window->currentEntry());
    // The name is stored without its type, so it is "bell" and not the "bell.WAV" of the row.
    EXPECT_EQ(window->currentEntry()->entry().name.view(), "bell");
}

TEST_F(CompareWithTest, StopComparingAndClosingGoBackToTheFindWindow)
{
    auto *caption = window->findChild<QLabel *>(QStringLiteral("CompareCaption"));
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), "new.rez compared with old.rez");
    EXPECT_EQ(window->windowTitle(), "new.rez compared with old.rez");
    QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("StopComparingButton")), Qt::LeftButton);
    // The newer archive holds 7 files and the comparison was showing 5 rows, so the count cannot
    // be met by the old rows.
    ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == 7; }));
    EXPECT_FALSE(window->isComparing());
    EXPECT_FALSE(caption->isVisible());
    EXPECT_EQ(model->changeColumn(), -1);
    EXPECT_EQ(window->windowTitle(), "Find in Archive");
    EXPECT_EQ(window->statusText(), "7 of 7 files");
}

TEST_F(CompareWithTest, ClosingMidCompareStopsItAtOnce)
{
    // Large enough that the comparison is under way when the window closes.
    DirLayout bulk{"", {}, {}};
    // 400 files of 64 KiB, about 25 MiB in each archive, with the same contents in both.
    for (int i = 0; i < 400; ++i)
        bulk.files.push_back({"f" + std::to_string(i), "DAT", std::string(64 << 10, char('a' + i % 26))});
    const std::string bigOld = dir.write("bigold.rez", rezwriter::buildArchive(bulk));
    const std::string bigNew = dir.write("bignew.rez", rezwriter::buildArchive(bulk));
    window->setArchives(stackOf(openAndDump(bigNew).archive));
    window->compareWith(QString::fromStdString(bigOld));
    // Checked with no wait in between: the comparison has to be running when compareWith()
    // returns.
    EXPECT_TRUE(window->isFinding());
    // Only the start is compared, because what follows the colon depends on how far the work has
    // come.
    EXPECT_TRUE(window->statusText().startsWith("Comparing bignew.rez with bigold.rez: ")) << window->statusText().toStdString();
    window->close();
    // No wait here either: close() itself must have ended the comparison by the time it returns.
    EXPECT_FALSE(window->isFinding());
    EXPECT_FALSE(window->isComparing());
    // Shown again, it finds as ever; nothing of the comparison comes after.
    window->findIn(nullptr);
    ASSERT_TRUE(waitFor([&] { return !window->isFinding() && model->rowCount() == 400; }));
    // Looked at once the new find is done, when a late result of the stopped comparison would have
    // replaced its rows.
    EXPECT_FALSE(model->comparison());
    EXPECT_EQ(window->statusText(), "400 of 400 files");
}

TEST_F(CompareWithTest, TheNewControlsHaveRolesAndNames)
{
    auto nameOf = [](QObject *object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); };
    auto roleOf = [](QObject *object) { return QAccessible::queryAccessibleInterface(object)->role(); };
    auto *caption = window->findChild<QLabel *>(QStringLiteral("CompareCaption"));
    EXPECT_EQ(nameOf(caption), "new.rez compared with old.rez");
    EXPECT_EQ(roleOf(caption), QAccessible::StaticText);
    // Show Same can be switched on and off, so it is announced as a check box although it is a
    // tool button.
    const std::tuple<const char *, const char *, QAccessible::Role> buttons[] = {
        {"ShowSameButton", "Show Same", QAccessible::CheckBox},
        {"StopComparingButton", "Stop Comparing", QAccessible::Button},
    };
    for (const auto &[button, name, role] : buttons) {
        auto *control = window->findChild<QToolButton *>(QLatin1String(button));
        ASSERT_TRUE(control) << button;
        EXPECT_EQ(nameOf(control), name);
        EXPECT_EQ(roleOf(control), role) << button;
    }
    EXPECT_TRUE(showSame->isCheckable());
}

// From the main window: Compare With... in the tree's menu, then Rip Selected.
TEST(CompareWithFromMainWindowTest, RipSelectedRipsTheAddedAndModifiedFilesAsRezDiffExtracts)
{
    TempDir dir;
    const std::string oldPath = dir.write("old.rez", rezwriter::buildArchive(older()));
    const std::string newPath = dir.write("new.rez", rezwriter::buildArchive(newer()));
    MainWindow window;
    ASSERT_TRUE(showActive(&window));
    openThroughDialog(window, newPath);
    // Made active again, since the file dialog had the focus in between.
    ASSERT_TRUE(showActive(&window));
    QAction *compareWith = window.findChild<QAction *>(QStringLiteral("CompareWithAction"));
    ASSERT_TRUE(compareWith);
    Controls c = controlsOf(window);
    ShownMenu menu;
    // The answers to the menu and to the file dialog are both set up before the right click, which
    // opens the one and through it the other.
    answerNextMenu(QStringLiteral("CompareWithAction"), menu);
    FileChooser::answerNextWith([&](QFileDialog &) { return QString::fromStdString(oldPath); });
    rightClick(c.tree, c.tree->model()->index(0, 0));
    EXPECT_TRUE(menu.enabled.contains("CompareWithAction"));
    FindWindow *found = window.findWindow();
    // Not finding is also true before the comparison starts, so the wait asks for both.
    ASSERT_TRUE(waitFor([&] { return found->isComparing() && !found->isFinding(); }));
    auto *results = found->findChild<QTableView *>(QStringLiteral("FindResults"));
    ASSERT_EQ(results->model()->rowCount(), 5); // Same hidden
    // Takes in the deleted row too, which the rip then has to leave out and report.
    results->selectAll();
    ASSERT_TRUE(waitFor([&] { return found->statusText().contains("selected"); }));

    // Listens before the key is pressed, so an early end of the rip is not missed.
    QSignalSpy finished(&window, &MainWindow::bulkRipFinished);
    QTest::keyClick(results, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(found->statusText().endsWith("; 1 selected file left out: deleted, nothing to rip"))
        << found->statusText().toStdString();

    // What rez diff --extract rips, byte for byte, and nothing else.
    TempDir extracted;
    // Extracts into a folder of its own, to be held against what the window ripped beside the
    // archives.
    const ToolRun diff = runTool(dir, std::string(REZ_PATH) + " diff -q --extract " + extracted.path() + " old.rez new.rez");
    ASSERT_EQ(diff.status, 1) << diff.err;
    std::vector<std::string> ripped;
    // The rip's folder also holds the two archives, which are skipped. Cutting off the folder's
    // own path leaves names that can be compared across the two places.
    for (const std::string &path : filesUnder(dir.path()))
        if (path != oldPath && path != newPath)
            ripped.push_back(path.substr(dir.path().size()));
    std::vector<std::string> expected;
    for (const std::string &path : filesUnder(extracted.path()))
        expected.push_back(path.substr(extracted.path().size()));
    EXPECT_EQ(ripped, expected);
    // The four added and modified files with their folders. There is no textures/walls, because
    // nothing in it changed.
    EXPECT_EQ(ripped, (std::vector<std::string>{"/notes.TXT", "/readme.TXT", "/sounds", "/sounds/bell.WAV", "/textures",
                                                "/textures/sky", "/textures/sky/dusk.DTX"}));
    // Folders are in the list as well but have no bytes to compare.
    for (const std::string &path : expected)
        if (!QFileInfo(QString::fromStdString(extracted.path() + path)).isDir()) {
            EXPECT_EQ(readFile(dir.path() + path), readFile(extracted.path() + path)) << path;
        }
}
