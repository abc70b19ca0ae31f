/*
 * Drives a real main window by mouse, keyboard and direct calls, and checks what the user gets to
 * see: sizes, tree, file list, status line and message boxes. Tests on the fixture start with a
 * shown window and no archive, and load one from a temporary directory through the open dialog.
 * Selecting a directory only starts a timer, and the list is rebuilt when it runs out, so tests
 * use listDirectory or wait before they look at the rows. Answers to dialogs and message boxes are
 * set up before the click that brings them up. The tests without the fixture check the status
 * label and the error report by themselves.
 */
#include "archive/openarchive.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/application.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"
#include "ui/statuslabel.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Makes a directory of count files whose names and sizes tell them apart: file i is called name
// plus i and holds i + 1 bytes. filesDir("eight", 8, "DAT") gives eight0.DAT with 1 byte up to
// eight7.DAT with 8.
DirLayout filesDir(const std::string &name, int count, const std::string &tag)
{
    DirLayout dir{name, {}, {}};
    for (int i = 0; i < count; ++i)
        dir.files.push_back({name + std::to_string(i), tag, std::string(static_cast<std::size_t>(i + 1), 'x')});
    return dir;
}

// The root's children are, by index, 0 "eight", 1 "three", 2 "five" and 3 "nested", which holds
// only the empty directory "inner". Tests rely on this order through node(), and on the different
// file counts to tell from the number of rows which directory is listed. The window is declared
// after the directory so that it is destroyed first.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirLayout root{"",
                       {{"readme", "", "hello"}},
                       {filesDir("eight", 8, "DAT"), filesDir("three", 3, "WAV"), filesDir("five", 5, "ABC"),
                        DirLayout{"nested", {}, {DirLayout{"inner", {}, {}}}}}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(root));
        other = dir.write("other.rez", rezwriter::buildArchive(DirLayout{"", {}, {filesDir("solo", 2, "DTX")}}));
        window = std::make_unique<MainWindow>();
        window->show();
        // Sizes and positions are checked later, so the window has to be really on screen before a
        // test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
    }

    // Goes through archives(), which is null until an archive has been opened, so this and node()
    // may be called only after an open. The tree is looked up anew at each call, so after a second
    // open they give nodes of the new archive.
    const DirectoryNode *root() const { return &window->archives()->tree().root(); }
    const DirectoryNode *node(int child) const { return root()->child(child); }
    int listRows() const { return c.listModel->rowCount(); }
    QString listCaption(int row) const { return c.listModel->index(row, 0).data().toString(); }

    TempDir dir;
    std::string archive;
    std::string other;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(MainWindowTest, StartsEmptyWithOnlyTheOpenCommand)
{
    MainWindow &w = *window;
    EXPECT_EQ(w.windowTitle(), "Quarn Ripper");
    EXPECT_EQ(w.pos(), QPoint(197, 109));
    EXPECT_EQ(w.size(), QSize(549, 402));
    EXPECT_TRUE(c.openButton->isEnabled());
    EXPECT_FALSE(c.ripButton->isEnabled());
    EXPECT_FALSE(c.expandButton->isEnabled());
    EXPECT_FALSE(c.list->isEnabled());
    EXPECT_TRUE(c.tree->isEnabled());
    EXPECT_EQ(c.tree->model()->rowCount(), 0);
    EXPECT_EQ(c.openButton->toolTip(), "");
    EXPECT_EQ(c.ripButton->toolTip(), "Rip It!");
    EXPECT_EQ(c.expandButton->toolTip(), "Fully expand");
    EXPECT_EQ(w.statusText(), "Wendrik's Quarn Ripper. Ripping into `99 !!!");
    // No archive means a null pointer here, not an empty stack.
    EXPECT_EQ(w.archives(), nullptr);
    EXPECT_FALSE(c.listTimer->isActive());
    EXPECT_FALSE(c.previewTimer->isActive());
    // The list waits 200 ms after a change of directory, the preview 250 ms. The tests on
    // selection below depend on the list's wait being long enough to look at the state before the
    // rebuild.
    EXPECT_EQ(c.listTimer->interval(), 200);
    EXPECT_EQ(c.previewTimer->interval(), 250);
    ASSERT_NE(c.preview, nullptr);
    EXPECT_FALSE(c.preview->isVisible());
    EXPECT_EQ(c.list->header()->sectionSize(0), 220);
    EXPECT_EQ(c.list->header()->sectionSize(1), 70);
    EXPECT_FALSE(c.list->header()->sectionsClickable());
    for (const char *name : {"ToolBar1", "ToolButton2", "StatusBar1", "Splitter1"})
        EXPECT_NE(w.findChild<QObject *>(QLatin1String(name)), nullptr) << name;
}

TEST_F(MainWindowTest, LayoutAtDesignSize)
{
    MainWindow &w = *window;
    EXPECT_EQ(w.findChild<QToolBar *>(QStringLiteral("ToolBar1"))->height(), 33);
    EXPECT_EQ(w.findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->height(), 20);
    const QRect tree(c.tree->mapTo(&w, QPoint(0, 0)), c.tree->size());
    const QRect list(c.list->mapTo(&w, QPoint(0, 0)), c.list->size());
    // The numbers add up to the window's 549 by 402. In height, 33 for the tool bar, 349 for the
    // panes and 20 for the status bar make 402. In width, 217 for the tree, 16 for the gap and 316
    // for the list make 549.
    EXPECT_EQ(tree, QRect(0, 33, 217, 349));
    EXPECT_EQ(list, QRect(233, 33, 316, 349));

    // The list takes up a resize; the tree keeps its width.
    w.resize(749, 402);
    // The window grew by 200 pixels and the list takes them all: 316 + 200 = 516.
    EXPECT_TRUE(waitFor([&] { return c.list->width() == 516; }));
    EXPECT_EQ(c.tree->width(), 217);

    // Neither pane goes below 30 pixels.
    auto *splitter = w.findChild<QSplitter *>(QStringLiteral("Splitter1"));
    // Asking for a width of 0 tries to fold the pane away, which the splitter must refuse. The
    // next call does the same to the other side.
    splitter->setSizes({0, 2000});
    EXPECT_GE(c.tree->width(), 30);
    splitter->setSizes({2000, 0});
    EXPECT_GE(c.list->width(), 30);
}

TEST_F(MainWindowTest, TabMovesBetweenTreeAndList)
{
    openThroughDialog(*window, archive);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    c.tree->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == c.tree; }));
    // Each Tab is sent to whichever widget has the focus at that moment. Two of them lead back to
    // the tree, so the tool bar's buttons are not stops on the way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.list);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.tree);
}

TEST_F(MainWindowTest, OpenDialogIsPresetEveryTime)
{
    // Holds copies of what the dialog showed, because the dialog is gone by the time the test
    // compares them.
    struct Seen {
        QString objectName, title, name, folder, filter, suffix;
        QStringList filters;
        QFileDialog::FileMode mode;
        bool readOnlyShown, readOnlyTicked;
    };
    auto look = [&](Seen &seen) {
        answerNextModal([&seen](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            // A failed ASSERT leaves the handler early. The guard puts the dialog away on that
            // path too, as otherwise it would stay open and the click that brought it up would not
            // return.
            const auto putAway = qScopeGuard([dialog] { dialog->reject(); });
            ASSERT_TRUE(waitUntilShown(*dialog, dialog->directory().absolutePath()));
            auto *readOnly = dialog->findChild<QCheckBox *>(QStringLiteral("ReadOnlyBox"));
            seen = {dialog->objectName(),
                    dialog->windowTitle(),
                    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
                    dialog->directory().absolutePath(),
                    dialog->selectedNameFilter(),
                    dialog->defaultSuffix(),
                    dialog->nameFilters(),
                    dialog->fileMode(),
                    readOnly->isVisible(),
                    readOnly->isChecked()};
            // Unticks the box before the dialog is cancelled, so the tick seen in the second round
            // must have been set afresh.
            readOnly->setChecked(false);
        });
        QTest::mouseClick(c.openButton, Qt::LeftButton);
    };

    // The second round shows that neither the cancel nor the unticked box of the first has any
    // effect on what the dialog offers next.
    for (int round = 0; round < 2; ++round) {
        Seen seen;
        look(seen);
        EXPECT_EQ(seen.objectName, "OpenDialog1");
        EXPECT_EQ(seen.title, "Open a Quarn REZ file");
        // The first time, where the game's archive would be.
        EXPECT_EQ(seen.name, "quarn.rez");
        EXPECT_EQ(seen.folder, QDir::homePath());
        EXPECT_EQ(seen.filters, QStringList({"Quarn REZ (*.rez)", "All Files (*)"}));
        EXPECT_EQ(seen.filter, "Quarn REZ (*.rez)");
        EXPECT_EQ(seen.suffix, "rez");
        EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
        EXPECT_TRUE(seen.readOnlyShown);
        EXPECT_TRUE(seen.readOnlyTicked);
        // Cancelling changes nothing.
        EXPECT_FALSE(c.ripButton->isEnabled());
        EXPECT_EQ(c.tree->model()->rowCount(), 0);
    }
    openThroughDialog(*window, other);
    Seen afterOpen;
    look(afterOpen);
    // Then at the archive opened last.
    EXPECT_EQ(QDir(afterOpen.folder).filePath(afterOpen.name).toStdString(), other);
}

TEST_F(MainWindowTest, NothingOfTheOpenDialogOutlivesIt)
{
    // A path typed into the dialog's name box brings up the box's completion
    // list. A dialog kept for the next open keeps that list on screen over
    // the main window, where it eats the next key; each open makes a dialog
    // of its own, and nothing of it stays.
    bool completed = false;
    answerNextModal([&completed](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        // As above, the dialog is closed however the handler ends, and here possibly with its
        // completion list still up, which is the case under test.
        const auto putAway = qScopeGuard([dialog] { dialog->close(); });
        ASSERT_TRUE(waitUntilShown(*dialog, QDir::homePath()));
        // The completion list shows for the name box that has the keyboard.
        ASSERT_TRUE(showActive(dialog));
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setFocus();
        ASSERT_TRUE(waitFor([edit] { return edit->hasFocus(); }));
        // The name box comes filled in, so it is emptied first and the typed letter stands alone.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("q"));
        // The list comes up once the completer has matched the listing; on
        // a loaded machine that may take a while, or not happen before the
        // dialog goes, which is what this test is about.
        completed = waitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
    });
    QTest::mouseClick(c.openButton, Qt::LeftButton);
    // A missing completion list is no failure, since it depends on timing. The note tells whoever
    // reads the output that this run tested less than it could.
    if (!completed)
        std::fprintf(stderr, "note: typing brought up no completion list in time\n");
    openThroughDialog(*window, archive);
    ASSERT_NE(window->archives(), nullptr);
    EXPECT_TRUE(window->findChildren<QFileDialog *>().isEmpty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Looks through the visible top-level windows as well, because activePopupWidget() names just
    // one popup and another could still be on screen.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->windowType() == Qt::Popup) << top->metaObject()->className();
}

TEST_F(MainWindowTest, OpeningAnArchiveFillsTheTreeAndEnablesTheCommands)
{
    openThroughDialog(*window, archive);
    ASSERT_NE(window->archives(), nullptr);
    EXPECT_EQ(window->archives()->base().path(), archive);
    ASSERT_EQ(c.tree->model()->rowCount(), 1);
    // The root of the tree is labelled with the archive's full path.
    EXPECT_EQ(c.tree->model()->index(0, 0).data().toString(), QString::fromStdString(archive));
    EXPECT_TRUE(c.ripButton->isEnabled());
    EXPECT_TRUE(c.expandButton->isEnabled());
    EXPECT_TRUE(c.list->isEnabled());
    // A null override cursor means that any busy cursor set for the open has been taken back. The
    // failing opens below check the same, because a cursor left behind would stay for the whole
    // program.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Opening selects no directory, so no rebuild of the list may be waiting.
    EXPECT_FALSE(c.listTimer->isActive());
}

TEST_F(MainWindowTest, RefusedFileChangesNothing)
{
    openThroughDialog(*window, archive);
    // Eight rows are put on show first, so that there is something a refused file could disturb.
    ASSERT_TRUE(listDirectory(*window, node(0)));
    ASSERT_EQ(listRows(), 8);

    ShownBox shown;
    openThroughDialog(*window, dir.write("text.rez", "This is a <b>text</b> file, not an archive."), &shown);
    EXPECT_EQ(shown.caption, "Error");
    EXPECT_EQ(shown.text, "That is not a Quarn Rez file!");
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::Cancel);
    // The refusal comes before the old archive is let go: path, rows and commands are all still
    // those of the first one.
    EXPECT_EQ(window->archives()->base().path(), archive);
    EXPECT_EQ(listRows(), 8);
    EXPECT_TRUE(c.ripButton->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ReadErrorDuringOpenGoesToTheErrorReport)
{
    openThroughDialog(*window, archive);
    std::string damaged = rezwriter::buildArchive(DirLayout{"", {{"a", "DTX", "x"}}, {}});
    // Ten bytes missing at the end still let the file pass as an archive, so the open gets under
    // way and fails only when a read runs past the end. This is a different path from the refusal
    // above, with its own caption and button.
    damaged.resize(damaged.size() - 10);
    ShownBox shown;
    openThroughDialog(*window, dir.write("damaged.rez", damaged), &shown);
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    EXPECT_EQ(shown.text, "Read beyond end of file.");
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::Ok);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The earlier, complete open enabled the command and the failed one does not take that back.
    // Compare the next test, where no open has succeeded before.
    EXPECT_TRUE(c.ripButton->isEnabled());
    // What was read of the damaged archive is on show, and is read from it.
    EXPECT_EQ(window->archives()->base().path(), dir.file("damaged.rez"));

    // An archive that cannot be opened at all leaves the tree as it was.
    EXPECT_EQ(errorOf([&] { window->openArchive(QString::fromStdString(dir.file("gone.rez"))); }),
              "File not found: " + dir.file("gone.rez"));
    // A missing file fails before anything is replaced, unlike the damaged one, so the base is
    // still the damaged archive. Calling openArchive directly lets the exception reach the test
    // instead of a message box.
    EXPECT_EQ(window->archives()->base().path(), dir.file("damaged.rez"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The same damage as in the test above, but in a window that has had no archive yet. The root
// already shows in the tree, while the commands remain disabled because the open did not finish.
TEST_F(MainWindowTest, FirstOpenThatFailsHalfWayLeavesTheCommandsDisabled)
{
    std::string damaged = rezwriter::buildArchive(DirLayout{"", {{"a", "DTX", "x"}}, {}});
    damaged.resize(damaged.size() - 10);
    ShownBox shown;
    openThroughDialog(*window, dir.write("damaged.rez", damaged), &shown);
    EXPECT_EQ(shown.text, "Read beyond end of file.");
    EXPECT_EQ(c.tree->model()->rowCount(), 1);
    EXPECT_FALSE(c.ripButton->isEnabled());
    EXPECT_FALSE(c.list->isEnabled());
}

TEST_F(MainWindowTest, SecondOpenShowsAFreshTreeAndAnEmptyList)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF8000;
    // The entry has to be a real picture, if only of 1 by 1 pixel, or there would be no preview
    // window whose closing could be checked.
    const DirLayout textures{"", {}, {DirLayout{"textures", {{"sky", "DTX", rezwriter::makeDtx(1, 1, palette, "\x01")}}, {}}}};
    openThroughDialog(*window, dir.write("textures.rez", rezwriter::buildArchive(textures)));
    ASSERT_TRUE(listDirectory(*window, node(0)));
    ASSERT_EQ(listRows(), 1);
    window->activateWindow();
    c.list->setFocus();
    ASSERT_TRUE(previewRow(*window, 0));
    ASSERT_TRUE(c.preview->isVisible());
    // At this point the first archive has a selected directory, a filled list, a selected row and
    // a visible preview, and the second open must clear all of them.
    openThroughDialog(*window, archive);
    EXPECT_EQ(window->archives()->base().path(), archive);
    // Nothing of the first archive stays on show, and no directory is chosen
    // for the user.
    EXPECT_FALSE(c.listTimer->isActive());
    EXPECT_EQ(window->selectedNode(), nullptr);
    EXPECT_EQ(listRows(), 0);
    EXPECT_EQ(window->selectedRow(), -1);
    EXPECT_FALSE(c.preview->isVisible());
    EXPECT_FALSE(c.previewTimer->isActive());
    ASSERT_TRUE(listDirectory(*window, node(0)));
    // The first archive listed a single row, so a caption in row 7 can come only from the new one.
    EXPECT_EQ(listCaption(7), "eight7.DAT");
}

TEST_F(MainWindowTest, QuickSelectionChangesGiveOneRebuildForTheLast)
{
    openThroughDialog(*window, archive);
    // Every rebuild of the list resets its model, so counting resets counts rebuilds.
    QSignalSpy rebuilds(c.listModel, &QAbstractItemModel::modelReset);
    // Four changes that end on child 1, a directory also passed on the way. Only the final one is
    // to be listed, which gives the 3 rows of "three" rather than the 8 or 5 of its neighbours.
    for (int child : {0, 1, 2, 1}) {
        selectNode(*window, node(child));
        // Each change waits; nothing is listed on the way.
        EXPECT_TRUE(c.listTimer->isActive());
    }
    EXPECT_EQ(rebuilds.count(), 0);
    // Returns at the first reset. The count that follows would show any others that came along
    // with it.
    ASSERT_TRUE(rebuilds.wait(5000));
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_FALSE(c.listTimer->isActive()); // so no second rebuild can follow
    ASSERT_EQ(listRows(), 3);
    EXPECT_EQ(listCaption(0), "three0.WAV");
}

TEST_F(MainWindowTest, ListShowsOnlyTheSelectedNode)
{
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, node(3))); // a directory holding only a sub-directory
    EXPECT_EQ(listRows(), 0);
    ASSERT_TRUE(listDirectory(*window, root()));
    ASSERT_EQ(listRows(), 1);
    EXPECT_EQ(listCaption(0), "readme");
    // The second column is the size in bytes, and "hello" has 5.
    EXPECT_EQ(c.listModel->index(0, 1).data().toString(), "5");

    // A node that is not the selected one, or none, lists nothing.
    window->fillFileList(node(0));
    // The root is still the selected node, so asking for another one empties the list, although
    // "eight" has 8 files.
    EXPECT_EQ(listRows(), 0);
    window->fillFileList(nullptr);
    EXPECT_EQ(listRows(), 0);
    // A rebuild starts with no row selected.
    window->fillFileList(root());
    // A row is selected so that the next rebuild has a selection to drop, which gives -1.
    selectRow(*window, 0);
    window->fillFileList(root());
    EXPECT_EQ(window->selectedRow(), -1);
}

TEST_F(MainWindowTest, SelectedEntryResolvesAgainstTheTreesCurrentSelection)
{
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, node(0)));
    selectRow(*window, 2);
    selectNode(*window, node(2)); // five entries; the list still shows "eight"
    // The row number comes from the list but is looked up in the directory now selected in the
    // tree. Row 2 was chosen on "eight2", yet it gives "five2", because the list has not been
    // rebuilt since the change.
    EXPECT_EQ(window->selectedEntry().name.view(), "five2");

    ASSERT_TRUE(listDirectory(*window, node(0)));
    // Row 7 exists in "eight" but not in "three", whose rows run from 0 to 2. The lookup must end
    // in an error that names the index, not read past the entries.
    selectRow(*window, 7);
    selectNode(*window, node(1)); // three entries
    EXPECT_EQ(errorOf([&] { window->selectedEntry(); }), "List index out of bounds (7)");
}

TEST_F(MainWindowTest, ExpandAllLeavesSelectionAndListAlone)
{
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, node(1)));
    selectRow(*window, 1);
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    // Index 3 under the root is "nested", the one child with a directory of its own and so the one
    // where expanding can be seen.
    const QModelIndex nested = c.tree->model()->index(3, 0, c.tree->model()->index(0, 0));
    EXPECT_TRUE(c.tree->isExpanded(nested));
    EXPECT_TRUE(c.tree->isExpanded(nested.parent()));
    EXPECT_EQ(window->selectedNode(), node(1));
    EXPECT_EQ(window->selectedRow(), 1);
    // A waiting timer would mean that expanding counted as a change of directory and that the
    // list, with its selected row, was about to be rebuilt.
    EXPECT_FALSE(c.listTimer->isActive());
}

TEST_F(MainWindowTest, CollapsingAnAncestorMovesTheSelectionToIt)
{
    openThroughDialog(*window, archive);
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    const DirectoryNode *nested = node(3);
    ASSERT_TRUE(listDirectory(*window, nested->child(0)));
    c.tree->collapse(c.tree->model()->index(3, 0, c.tree->model()->index(0, 0)));
    // Neither "nested" nor "inner" holds files, so the number of rows cannot tell which is listed.
    // That is why the wait below compares the address of the entries shown by the model.
    EXPECT_EQ(window->selectedNode(), nested);
    // ... and the collapsed directory is listed after the usual wait.
    EXPECT_TRUE(waitFor([&] { return c.listModel->entries() == &nested->entries(); }));

    // Collapsing a directory that does not hold the selection changes nothing.
    ASSERT_TRUE(listDirectory(*window, node(1)));
    c.tree->collapse(c.tree->model()->index(3, 0, c.tree->model()->index(0, 0)));
    EXPECT_EQ(window->selectedNode(), node(1));
}

TEST_F(MainWindowTest, FirstArrowKeySelectsTheFirstItem)
{
    openThroughDialog(*window, archive);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // The tree, fresh from an open: Down selects the root, which is listed.
    c.tree->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return c.tree->hasFocus(); }));
    // Nothing is selected yet, so this first Down has to land on the root and not step past it.
    QTest::keyClick(c.tree, Qt::Key_Down);
    EXPECT_EQ(window->selectedNode(), root());
    // The root's only file is "readme", hence one row once the timer has run out.
    EXPECT_TRUE(waitFor([&] { return listRows() == 1; }));
    // From then on the keys move as usual.
    QTest::keyClick(c.tree, Qt::Key_Right);
    // Right has opened the root, so Down now goes on to its first child.
    QTest::keyClick(c.tree, Qt::Key_Down);
    EXPECT_EQ(window->selectedNode(), node(0));

    // The list, freshly filled: Tab, then Down selects its first row.
    ASSERT_TRUE(listDirectory(*window, node(0)));
    QTest::keyClick(c.tree, Qt::Key_Tab);
    ASSERT_TRUE(c.list->hasFocus());
    // The same rule for the list: the first Down selects row 0 rather than row 1, and the second
    // moves on.
    QTest::keyClick(c.list, Qt::Key_Down);
    EXPECT_EQ(window->selectedRow(), 0);
    QTest::keyClick(c.list, Qt::Key_Down);
    EXPECT_EQ(window->selectedRow(), 1);
}

TEST_F(MainWindowTest, LongStatusTextNeverWidensTheWindow)
{
    // A rip into a long path names it in the status line.
    DirLayout deep{"", {}, {}};
    DirLayout *level = &deep;
    for (int i = 0; i < 3; ++i) {
        level->dirs.push_back({"a-rather-long-directory-name-number-" + std::to_string(i), {}, {}});
        // Steps down into the directory just added. The pointer stays good because each dirs
        // vector gets a single element and so never has to move it.
        level = &level->dirs.back();
    }
    level->files.push_back({"somewhat-long-file-name", "DTX", "bytes"});
    const std::string path = dir.write("long.rez", rezwriter::buildArchive(deep));
    openThroughDialog(*window, path);
    ASSERT_TRUE(listDirectory(*window, node(0)->child(0)->child(0)));
    selectRow(*window, 0);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    ASSERT_TRUE(ripEnded(*window));

    const QString full = window->statusText();
    ASSERT_TRUE(full.startsWith("Exporting to " + QString::fromStdString(dir.path())));
    // Three directory names of 37 characters and the 27 of the file name with its extension make
    // 138 even without separators and folder, so the text is sure to be this long.
    ASSERT_GT(full.size(), 112);
    auto *label = window->findChild<StatusLabel *>(QStringLiteral("StatusText"));
    // The tool tip carries the whole text, while the label itself shows it shortened.
    EXPECT_EQ(shownToolTip(label), full);
    EXPECT_TRUE(label->shownText().contains(QChar(0x2026))) << label->shownText().toStdString(); // elided
    // The window keeps its starting size, and its minimum has not grown either, which the resize
    // to 300 pixels below confirms. A label that asked for the full width of its text would fail
    // both.
    EXPECT_EQ(window->size(), QSize(549, 402));
    // Still as resizable as before the rip.
    EXPECT_LT(window->minimumSizeHint().width(), 300);
    window->resize(300, 300);
    EXPECT_TRUE(waitFor([&] { return window->width() == 300; }));
}

TEST_F(MainWindowTest, ArchiveTextsAreNeverTakenForMarkup)
{
    // The first name is odd but can be written as a file. The second contains slashes, which a
    // file name cannot, so ripping it ends in the refusal checked at the end.
    DirLayout root{"", {}, {DirLayout{"<b>", {{"<i>x", "DTX", "bytes"}, {"a/<b>b</b>", "DTX", "x"}}, {}}}};
    const std::string path = dir.write("markup.rez", rezwriter::buildArchive(root));
    openThroughDialog(*window, path);
    EXPECT_EQ(c.tree->model()->index(0, 0, c.tree->model()->index(0, 0)).data().toString(), "<b>");
    ASSERT_TRUE(listDirectory(*window, node(0)));
    EXPECT_EQ(listCaption(0), "<i>x.DTX");

    selectRow(*window, 0);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_TRUE(window->statusText().endsWith("/<b>/<i>x.DTX"));
    // The tags are ordinary characters on disk as well: the directory is really called <b> and the
    // file <i>x.DTX.
    EXPECT_TRUE(readFile(dir.file("<b>/<i>x.DTX")) == "bytes");

    // A refusal names the entry in the error report, as plain text.
    selectRow(*window, 1);
    ShownBox shown;
    dismissNextMessageBox(shown);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    EXPECT_EQ(shown.textFormat, Qt::PlainText);
    // The report quotes the entry's name with its extension and all its tags. Were it shown as
    // rich text, the tags would vanish and the name would be wrong.
    EXPECT_TRUE(shown.text.contains("\"a/<b>b</b>.DTX\"")) << shown.text.toStdString();
}

TEST(StatusLabelTest, ShowsTipsAndReadsOutEveryTextAsPlainText)
{
    // Archive names reach the status line; none of them is markup.
    const char *texts[] = {
        "Exporting to /tmp/rip/textures/walls/brick01.DTX",
        "Exporting to /tmp/rip/<h1 style=\"color:red\">HUGE.TXT",
        "<b>bold</b> &amp; <i>",
        "two  spaces, a tab\tand &lt;",
    };
    // The label stands alone here, without a main window, and is made narrow so that each of the
    // texts has to be shortened.
    StatusLabel label(QString{});
    label.resize(120, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    for (const char *text : texts) {
        const QString whole = QString::fromUtf8(text);
        label.setText(whole);
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(&label);
        EXPECT_EQ(spoken->role(), QAccessible::StaticText) << text;
        // A screen reader gets the whole text, with tags, double spaces and entities such as &amp;
        // unchanged, and not the shortened form.
        EXPECT_EQ(spoken->text(QAccessible::Name), whole) << text;
        EXPECT_EQ(shownToolTip(&label), whole) << text;
        // Too wide for 120 pixels: the middle gives way.
        const QString shown = label.shownText();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << text;
        // What stands before the ellipsis must be the unchanged beginning of the text.
        EXPECT_TRUE(whole.startsWith(shown.left(shown.indexOf(QChar(0x2026))))) << text;
    }
    // An emptied label must not keep the tip of the last text.
    label.setText(QString{});
    EXPECT_EQ(shownToolTip(&label), "");
}

// The rule compares the last character's code with that of the full stop, 46. The l of "full"
// (108) and the 2 of "22" (50) are higher and get a stop, while ")" (41) and "!" (33) are lower
// and get none. A message that ends in a stop is left alone, and an empty one stays empty.
TEST(ErrorReportTest, AddsAFullStopAfterCharactersThatSortAfterIt)
{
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
    // The exception leaves a callback run by the event loop, so the test has no call around which
    // it could catch it. It has to be turned into a report there.
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("Boom <b>"); });
    ASSERT_TRUE(waitFor([&] { return !shown.caption.isEmpty(); }));
    EXPECT_EQ(shown.caption, "Wendrik's Quarn Ripper");
    // The message ends in ">", code 62, which sorts after the full stop, so one is added.
    EXPECT_EQ(shown.text, "Boom <b>.");
    EXPECT_EQ(shown.textFormat, Qt::PlainText);
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::Ok);
    bool ranAfterwards = false;
    // A second timer that still fires shows that the event loop survived the exception.
    QTimer::singleShot(0, qApp, [&] { ranAfterwards = true; });
    EXPECT_TRUE(waitFor([&] { return ranAfterwards; }));
}

TEST_F(MainWindowTest, DeepTreeOpensAndExpandsWithoutCrashing)
{
    // At this depth, code that called itself once for every level could run out of stack, whether
    // reading, showing or expanding the tree.
    constexpr int Depth = 100000;
    openThroughDialog(*window, dir.write("deep.rez", rezwriter::deepChainArchive(Depth)));
    ASSERT_EQ(window->archives()->tree().nodeCount(), Depth + 2);
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    c.tree->scrollToBottom();
    QApplication::processEvents();
    // Expanded down to a depth no real archive reaches, and no further.
    QModelIndex index = c.tree->model()->index(0, 0);
    int expanded = 0;
    // Follows the first child from the root down for as long as the nodes are open, in a loop
    // rather than by recursion.
    for (; c.tree->isExpanded(index); index = c.tree->model()->index(0, 0, index))
        ++expanded;
    // The root is counted too, so levels 0 to 1000 are open and the rest of the chain stays
    // closed.
    EXPECT_EQ(expanded, 1001);
}

TEST_F(MainWindowTest, CtrlOOpensAndCtrlQQuits)
{
    ASSERT_TRUE(showActive(window.get()));
    // Set only if the window that came up is a file dialog, so any other one makes the test fail
    // even though it is closed all the same.
    bool asked = false;
    answerNextModal([&asked](QWidget *modal) {
        asked = qobject_cast<QFileDialog *>(modal) != nullptr;
        modal->close();
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return asked; }));
    // Closing the dialog may leave the main window inactive, and the next shortcut needs it active
    // again.
    ASSERT_TRUE(showActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    // Quitting is judged by the window going away, as the test program itself has to carry on.
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
}
