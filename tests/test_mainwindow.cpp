/*
 * Drives the real main window through its open dialog, tree, list and buttons, and checks what a
 * user would see. The fixture writes two archives into a temporary directory and shows a window; a
 * test then opens one, selects nodes or rows and reads the widgets back. Selecting a directory
 * only starts a 200 ms timer that later rebuilds the list, so the tests have to run the event loop
 * before they look at rows, and some look early on purpose. Errors are followed up to the message
 * box, which must be awaited before the action that raises it, because the box is modal.
 */
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/application.h"
#include "ui/filelistmodel.h"
#include "ui/quarnrip.h"
#include "preview/rezinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirSpec;
using rezwriter::FileSpec;

namespace {

// Names and sizes tell the rows apart: filesDir("three", 3, "WAV") gives three0 to three2 with 1,
// 2 and 3 bytes of data. Calling a directory after its file count makes a wrong listing easy to
// recognise.
DirSpec filesDir(const std::string &name, int count, const std::string &tag)
{
    DirSpec dir{name, {}, {}};
    for (int i = 0; i < count; ++i)
        dir.files.push_back({name + std::to_string(i), tag, std::string(static_cast<std::size_t>(i + 1), 'x')});
    return dir;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order fixes the numbers passed to node(): 0 is eight, 1 is three, 2 is five and 3 is
        // nested.
        DirSpec root{"", {{"readme", "", "hello"}}, {filesDir("eight", 8, "DAT"), filesDir("three", 3, "WAV"),
                                                     filesDir("five", 5, "ABC"), DirSpec{"nested", {}, {DirSpec{"inner", {}, {}}}}}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(root));
        other = dir.write("other.rez", rezwriter::buildArchive(DirSpec{"", {}, {filesDir("solo", 2, "DTX")}}));
        window = std::make_unique<TRipperUI>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Needs an open archive, as an empty tree has no root. Fetch the node again after another
    // open, because the tree is then rebuilt with new nodes.
    DirectoryNode *node(int child) const { return window->tree().root()->child(child); }
    int listRows() const { return window->ListView->model()->rowCount(); }
    QString listCaption(int row) const { return window->ListView->model()->index(row, 0).data().toString(); }

    // Selects a directory and waits for its listing.
    void list(DirectoryNode *directory)
    {
        // The selection change only starts Timer1, so the wait must be longer than its 200 ms.
        selectNode(*window, directory);
        pump(260);
    }

    // Members are destroyed in reverse order, so the window goes first, while the directory with
    // its archives still exists.
    TempDir dir;
    std::string archive;
    std::string other;
    std::unique_ptr<TRipperUI> window;
};

} // namespace

TEST_F(MainWindowTest, StartsEmptyWithOnlyTheOpenCommand)
{
    TRipperUI &w = *window;
    EXPECT_EQ(w.windowTitle(), "Quarn Ripper");
    EXPECT_EQ(w.pos(), QPoint(197, 109));
    EXPECT_EQ(w.size(), QSize(549, 402));
    EXPECT_TRUE(w.OpenButton->isEnabled());
    EXPECT_FALSE(w.RipButton->isEnabled());
    EXPECT_FALSE(w.ExpandButton->isEnabled());
    EXPECT_FALSE(w.ListView->isEnabled());
    // The tree is enabled even while empty; the list has to wait for an archive.
    EXPECT_TRUE(w.ChunkTree->isEnabled());
    EXPECT_EQ(w.ChunkTree->model()->rowCount(), 0);
    EXPECT_EQ(w.OpenButton->toolTip(), "");
    EXPECT_EQ(w.RipButton->toolTip(), "Rip It!");
    EXPECT_EQ(w.ExpandButton->toolTip(), "Fully expand");
    EXPECT_EQ(w.statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
    EXPECT_TRUE(w.ArchivePath().empty());
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_FALSE(w.Timer2->isActive());
    EXPECT_EQ(w.Timer1->interval(), 200);
    EXPECT_EQ(w.Timer2->interval(), 250);
    ASSERT_NE(w.InfoWin, nullptr);
    EXPECT_FALSE(w.InfoWin->isVisible());
    EXPECT_EQ(w.ListView->header()->sectionSize(0), 220);
    EXPECT_EQ(w.ListView->header()->sectionSize(1), 70);
    EXPECT_FALSE(w.ListView->header()->sectionsClickable());
    // Searches by object name at any depth, so renaming an object breaks this even if the member
    // keeps its name.
    for (const char *name : {"OpenDialog1", "ToolBar1", "OpenButton", "ToolButton2", "RipButton", "StatusBar1",
                             "ChunkTree", "ListView", "Splitter1", "ExpandButton", "Timer1", "Timer2"})
        EXPECT_NE(w.findChild<QObject *>(QLatin1String(name)), nullptr) << name;
}

TEST_F(MainWindowTest, LayoutAtDesignSize)
{
    TRipperUI &w = *window;
    EXPECT_EQ(w.ToolBar1->height(), 33);
    EXPECT_EQ(w.StatusBar1->height(), 20);
    // The panes are mapped to window coordinates because their own positions are relative to their
    // parents. The numbers add up to the window: 33 + 349 + 20 is 402 high, and 233 + 316 is 549
    // wide.
    const QRect tree(w.ChunkTree->mapTo(&w, QPoint(0, 0)), w.ChunkTree->size());
    const QRect list(w.ListView->mapTo(&w, QPoint(0, 0)), w.ListView->size());
    EXPECT_EQ(tree, QRect(0, 33, 217, 349));
    EXPECT_EQ(list, QRect(233, 33, 316, 349));

    // The list takes up a resize; the tree keeps its width.
    w.resize(749, 402);
    pump(20);
    EXPECT_EQ(w.ChunkTree->width(), 217);
    EXPECT_EQ(w.ListView->width(), 516);

    // Neither pane goes below 30 pixels.
    w.Splitter1->setSizes({0, 2000});
    EXPECT_GE(w.ChunkTree->width(), 30);
    w.Splitter1->setSizes({2000, 0});
    EXPECT_GE(w.ListView->width(), 30);
}

TEST_F(MainWindowTest, TabMovesBetweenTreeAndList)
{
    // The list is disabled until an archive is open, and a disabled widget cannot take the focus.
    openThroughDialog(*window, archive);
    window->activateWindow();
    // Without an active window, focusWidget() returns null and the key presses below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->ChunkTree->setFocus();
    pump(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->ListView);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->ChunkTree);
}

TEST_F(MainWindowTest, OpenDialogIsPresetEveryTime)
{
    struct Seen {
        QString title, name, filter, suffix;
        QStringList filters;
        QFileDialog::FileMode mode;
        bool readOnlyShown, readOnlyTicked;
    };
    // The answer is queued first because OpenButtonClick does not return until the dialog is
    // closed. For the same reason the reference to seen is still valid when the answer runs.
    auto inspect = [&](Seen &seen) {
        answerNextModal([&seen](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            seen = {dialog->windowTitle(),
                    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
                    dialog->selectedNameFilter(),
                    dialog->defaultSuffix(),
                    dialog->nameFilters(),
                    dialog->fileMode(),
                    dialog->findChild<QCheckBox *>(QStringLiteral("ReadOnlyBox"))->isVisible(),
                    dialog->findChild<QCheckBox *>(QStringLiteral("ReadOnlyBox"))->isChecked()};
            // Left unticked on purpose, so that the next round shows whether the preset is put
            // back.
            dialog->findChild<QCheckBox *>(QStringLiteral("ReadOnlyBox"))->setChecked(false);
            dialog->reject();
        });
        window->OpenButtonClick();
    };

    for (int round = 0; round < 2; ++round) {
        Seen seen;
        inspect(seen);
        EXPECT_EQ(seen.title, "Open a Quarn REZ file");
        EXPECT_EQ(seen.name, "E:\\Quarn\\quarn.rez");
        EXPECT_EQ(seen.filters, QStringList({"Quarn REZ (*.rez)", "All Files (*)"}));
        EXPECT_EQ(seen.filter, "Quarn REZ (*.rez)");
        EXPECT_EQ(seen.suffix, "rez");
        EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
        EXPECT_TRUE(seen.readOnlyShown);
        EXPECT_TRUE(seen.readOnlyTicked);
        // Cancelling changes nothing.
        EXPECT_FALSE(window->RipButton->isEnabled());
        EXPECT_EQ(window->ChunkTree->model()->rowCount(), 0);
    }
    // Even after a successful open, the dialog offers the preset name and not the file used last.
    openThroughDialog(*window, archive);
    Seen afterOpen;
    inspect(afterOpen);
    EXPECT_EQ(afterOpen.name, "E:\\Quarn\\quarn.rez");
}

TEST_F(MainWindowTest, OpeningAnArchiveFillsTheTreeAndEnablesTheCommands)
{
    openThroughDialog(*window, archive);
    EXPECT_EQ(window->ArchivePath(), archive);
    ASSERT_EQ(window->ChunkTree->model()->rowCount(), 1);
    EXPECT_EQ(window->ChunkTree->model()->index(0, 0).data().toString(), QString::fromStdString(archive));
    EXPECT_TRUE(window->RipButton->isEnabled());
    EXPECT_TRUE(window->ExpandButton->isEnabled());
    EXPECT_TRUE(window->ListView->isEnabled());
    // A null result means that no override cursor, such as a busy one, is left on the stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Opening schedules no listing; that waits until a directory is selected.
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST_F(MainWindowTest, RefusedFileChangesNothing)
{
    // Opens and lists a good archive first, so that there is something the refused file could
    // disturb.
    openThroughDialog(*window, archive);
    list(node(0));
    ASSERT_EQ(listRows(), 8);

    ShownBox shown;
    openThroughDialog(*window, dir.write("text.rez", "This is a text file, not an archive."), &shown);
    EXPECT_EQ(shown.caption, "Error");
    EXPECT_EQ(shown.text, "That is not a Quarn Rez file!");
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::Cancel);
    EXPECT_EQ(window->ArchivePath(), archive);
    EXPECT_EQ(window->tree().root()->text(), archive);
    EXPECT_EQ(listRows(), 8);
    EXPECT_TRUE(window->RipButton->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ReadErrorDuringOpenGoesToTheErrorReport)
{
    openThroughDialog(*window, archive);
    std::string damaged = rezwriter::buildArchive(DirSpec{"", {{"a", "DTX", "x"}}, {}});
    // Cutting the tail leaves a file that is still recognised as an archive, so it fails later,
    // during reading, when the old tree has already been replaced.
    damaged.resize(damaged.size() - 10);
    ShownBox shown;
    clickOpenButton(*window, dir.write("damaged.rez", damaged), &shown);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    // The reader's message has no full stop; the error report adds it.
    EXPECT_EQ(shown.text, "Read beyond end of file.");
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::Ok);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->RipButton->isEnabled());
    // The partial tree stays, read from the damaged archive; the last good path stays.
    EXPECT_EQ(window->tree().root()->text(), dir.file("damaged.rez"));
    EXPECT_EQ(window->ArchivePath(), archive);
}

TEST_F(MainWindowTest, SecondOpenReplacesTheTreeWhileTheListKeepsItsRows)
{
    openThroughDialog(*window, archive);
    list(node(0));
    ASSERT_EQ(listRows(), 8);
    openThroughDialog(*window, other);
    EXPECT_EQ(window->tree().root()->text(), other);
    // Replacing the tree clears its selection without reporting a change,
    // so no rebuild comes: the old rows stay, and still read correctly.
    pump(300);
    EXPECT_EQ(window->selectedNode(), nullptr);
    // The list model shares ownership of its entries, so they outlive the nodes they came from.
    ASSERT_EQ(listRows(), 8);
    EXPECT_EQ(listCaption(7), "eight7.DAT");
}

TEST_F(MainWindowTest, QuickSelectionChangesGiveOneRebuildForTheLast)
{
    openThroughDialog(*window, archive);
    // A rebuild resets the model, so counting resets counts rebuilds.
    QSignalSpy rebuilds(window->ListView->model(), &QAbstractItemModel::modelReset);
    // The last change comes 120 ms after the first, and the early check about 220 ms after it. A
    // 200 ms timer that was not restarted by each change would have fired by then. Ending on a
    // directory selected before shows that the last choice wins, not the last new one.
    for (int child : {0, 1, 2, 1}) {
        selectNode(*window, node(child));
        pump(40);
    }
    pump(60); // 100 ms after the last change
    EXPECT_EQ(rebuilds.count(), 0);
    pump(300);
    EXPECT_EQ(rebuilds.count(), 1);
    ASSERT_EQ(listRows(), 3);
    EXPECT_EQ(listCaption(0), "three0.WAV");
}

TEST_F(MainWindowTest, ListShowsOnlyTheSelectedNode)
{
    openThroughDialog(*window, archive);
    list(node(3)); // a directory holding only a sub-directory
    EXPECT_EQ(listRows(), 0);
    list(window->tree().root());
    ASSERT_EQ(listRows(), 1);
    EXPECT_EQ(listCaption(0), "readme");
    // The size column holds the five bytes of "hello".
    EXPECT_EQ(window->ListView->model()->index(0, 1).data().toString(), "5");

    // A node that is not the selected one, or none, lists nothing.
    window->FillFileList(node(0));
    EXPECT_EQ(listRows(), 0);
    window->FillFileList(nullptr);
    EXPECT_EQ(listRows(), 0);
    // A rebuild starts with no row selected.
    window->FillFileList(window->tree().root());
    selectRow(*window, 0);
    window->FillFileList(window->tree().root());
    EXPECT_EQ(window->selectedRow(), -1);
}

TEST_F(MainWindowTest, SelectedEntryResolvesAgainstTheTreesCurrentSelection)
{
    openThroughDialog(*window, archive);
    list(node(0));
    selectRow(*window, 2);
    // No events are run after this, so the rebuild is still pending: the row number comes from the
    // old list but is looked up in the new directory. Row 2 therefore gives five2, not eight2.
    selectNode(*window, node(2)); // five entries; the list still shows "eight"
    EXPECT_EQ(window->SelectedEntry().Name.view(), "five2");

    selectNode(*window, node(0));
    // The rebuild drops the selected row, so row 7 is picked only after it.
    pump(260);
    selectRow(*window, 7);
    // Row 7 does not exist among three entries; the lookup has to throw instead of returning some
    // other entry.
    selectNode(*window, node(1)); // three entries
    try {
        window->SelectedEntry();
        ADD_FAILURE() << "no index error";
    } catch (const ListIndexError &error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (7)");
    }
}

TEST_F(MainWindowTest, ExpandAllLeavesSelectionAndListAlone)
{
    openThroughDialog(*window, archive);
    list(node(1));
    selectRow(*window, 1);
    window->ExpandButtonClick();
    // Walks root, then its fourth child nested, then inner. The two parents are checked, since
    // inner has no children to expand.
    const QModelIndex inner = window->ChunkTree->model()->index(0, 0, window->ChunkTree->model()->index(3, 0, window->ChunkTree->model()->index(0, 0)));
    EXPECT_TRUE(window->ChunkTree->isExpanded(inner.parent()));
    EXPECT_TRUE(window->ChunkTree->isExpanded(inner.parent().parent()));
    EXPECT_EQ(window->selectedNode(), node(1));
    EXPECT_EQ(window->selectedRow(), 1);
    // A running timer would mean that expanding had been taken for a selection change.
    EXPECT_FALSE(window->Timer1->isActive());
}

TEST(ErrorReportTest, AddsAFullStopAfterCharactersThatSortAfterIt)
{
    // The stop is added when the last character has a higher code than "." itself. Letters and
    // digits do, so "22" gets one; ")" and "!" have lower codes and do not. An empty message has
    // no last character and stays empty.
    const struct {
        const char *message, *shown;
    } cases[] = {
        {"Disk full", "Disk full."},
        {"List index out of bounds (7)", "List index out of bounds (7)"},
        {"I/O error 22", "I/O error 22."},
        {"Already a sentence.", "Already a sentence."},
        {"Stop!", "Stop!"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorReportText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

TEST(ErrorReportTest, ExceptionFromATimerIsReportedAndTheProgramGoesOn)
{
    ShownBox shown;
    dismissNextMessageBox(shown);
    // Thrown while the event loop runs a callback, where no caller of ours could catch it, so the
    // application itself has to.
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("Boom"); });
    pump(200);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(shown.text, "Boom.");
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::Ok);
    bool ranAfterwards = false;
    // A second callback shows that the event loop still works after the report.
    QTimer::singleShot(0, qApp, [&] { ranAfterwards = true; });
    pump(20);
    EXPECT_TRUE(ranAfterwards);
}

TEST_F(MainWindowTest, DeepTreeOpensAndExpandsWithoutCrashing)
{
    constexpr int Depth = 100000;
    rezwriter::RezImage image;
    const std::int32_t start = image.size();
    // The size is read before the entry is appended, so adding 18, the length of one entry, gives
    // the start of the next level.
    for (int i = 0; i < Depth; ++i)
        image.appendDirEntry(image.size() + 18, 18, "d");
    image.appendDirEntry(0, 0, "d");
    image.setRoot(start, 18);
    openThroughDialog(*window, dir.write("deep.rez", image.bytes()));
    ASSERT_EQ(window->tree().nodeCount(), Depth + 2);
    window->ExpandButtonClick();
    pump(50);
    // Scrolling to the end makes the view lay out all the rows that were expanded.
    window->ChunkTree->scrollToBottom();
    pump(50);
    // Expanded down to a depth no real archive reaches, and no further.
    QModelIndex index = window->ChunkTree->model()->index(0, 0);
    int expanded = 0;
    // Stops at the first index that is not expanded. A count of 1001 means levels 0 to 1000 are
    // open.
    for (; window->ChunkTree->isExpanded(index); index = window->ChunkTree->model()->index(0, 0, index))
        ++expanded;
    EXPECT_EQ(expanded, 1001);
}
