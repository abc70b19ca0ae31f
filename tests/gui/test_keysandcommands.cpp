// What a newcomer finds: F1's Keys and Commands, menus opened by the
// keyboard with their first item ready, keys shown in menus, Alt-keys on
// questions and the empty window's hint.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/directoryview.h"
#include "ui/keyswindow.h"
#include "ui/mainwindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Members are destroyed in reverse order, so the window goes before the directory that holds its
// archive. The pointers in c lead into the window and are good only while it lives.
class KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root holds no files, only the directory "textures" with one entry, sky of type DTX,
        // whose content is the single byte "s". Ripped, it becomes textures/sky.DTX.
        archive = dir.write("quarn.rez",
                            rezwriter::buildArchive(DirLayout{"", {}, {DirLayout{"textures", {{"sky", "DTX", "s"}}, {}}}}));
        window = std::make_unique<MainWindow>();
        // Keys and focus need an active window, not just a visible one. A failed ASSERT in SetUp
        // keeps the test body from running, so no test meets an unfilled c.
        ASSERT_TRUE(showActive(window.get()));
        c = controlsOf(*window);
    }

    // The lines of the Keys and Commands window on show: "name | keys | where".
    static QStringList shownLines(const KeysWindow &keys)
    {
        QStringList lines;
        for (int row = 0; row < keys.list()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = keys.list()->topLevelItem(row);
            // Rows that the search has hidden are left out, so one helper gives the full list
            // before a search and just the matches after it.
            if (!item->isHidden())
                lines << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
        }
        return lines;
    }

    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(KeysTest, F1ListsEveryCommandWithItsKeysAndASearchNarrowsThem)
{
    QTest::keyClick(c.tree, Qt::Key_F1);
    auto *keys = window->findChild<KeysWindow *>(QStringLiteral("KeysWindow"));
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(keys));
    EXPECT_EQ(keys->windowTitle(), "Keys and Commands");
    const QStringList all = shownLines(*keys);
    // A command without keys leaves its middle column empty, hence the two spaces between the
    // bars. The check uses contains, so further commands and a different order do not break it.
    for (const char *line : {"Open... | Ctrl+O | Main window", "Reload | F5 | Main window", "Quit | Ctrl+Q | Main window",
                             "Keys and Commands | F1 | Main window", "Rip It! | Ctrl+R | File list's menu",
                             "Find in Archive... | Ctrl+F | Tree's menu", "Rip Whole Archive To... |  | Tree's menu",
                             "Choose Rip Folder... |  | Open button's menu",
                             "Rip Selected | Ctrl+R | Find window's menu and tool bar",
                             "Thumbnails | Ctrl+T | Find window's menu and tool bar"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(line))) << line << "\n" << all.join('\n').toStdString();

    // The keyboard is in the search box; typing narrows the list.
    EXPECT_TRUE(waitFor([&] { return keys->searchBox()->hasFocus(); }));
    QTest::keyClicks(keys->searchBox(), "to...");
    // Here the whole list is compared, order included. Lower-case "to..." finds "To...", so case
    // does not matter, while "Open..." and "Choose Rip Folder..." drop out.
    EXPECT_EQ(shownLines(*keys), QStringList({"Rip Directory To... |  | Tree's menu", "Rip Whole Archive To... |  | Tree's menu",
                                              "Rip Selected To... |  | Find window's menu and tool bar"}));
    // Typing adds to what is in the box, so without the clear the next search would be for
    // "to...F5".
    keys->searchBox()->clear();
    // No command name holds F5, so these matches come from the keys column. Reload can be reached
    // in two places and has a row for each.
    QTest::keyClicks(keys->searchBox(), "F5");
    EXPECT_EQ(shownLines(*keys), QStringList({"Reload | F5 | Main window", "Reload | F5 | Tree's menu"}));

    // Read by a screen reader; Esc closes it.
    for (QWidget *control : {static_cast<QWidget *>(keys->searchBox()), static_cast<QWidget *>(keys->list())}) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(keys->searchBox())->role(), QAccessible::EditableText);
    QTest::keyClick(keys->searchBox(), Qt::Key_Escape);
    EXPECT_FALSE(keys->isVisible());
}

TEST_F(KeysTest, AMenuOpenedByTheKeyboardHighlightsItsFirstItem)
{
    openThroughDialog(*window, archive);
    const QModelIndex root = c.tree->model()->index(0, 0);
    selectNode(*window, &window->archives()->tree().root());
    // Both keyboard ways must highlight the first item, while a right-click must highlight
    // nothing.
    const struct {
        const char *how;
        std::function<void()> open;
        QString highlighted; // empty: none
    } ways[] = {
        {"the menu key", [&] { QTest::keyClick(c.tree, Qt::Key_Menu); }, QStringLiteral("RipDirectoryAction")},
        {"Shift+F10", [&] { QTest::keyClick(c.tree, Qt::Key_F10, Qt::ShiftModifier); }, QStringLiteral("RipDirectoryAction")},
        {"a right-click", [&] { rightClick(c.tree, root); }, QString()},
    };
    for (const auto &way : ways) {
        // If no menu comes up, this text stays and matches none of the expected values, not even
        // the empty one that stands for no highlight.
        QString highlighted = QStringLiteral("(not shown)");
        // The handler is set up before the menu is opened, and has to close the menu before the
        // result can be compared. For the mouse it waits 200 ms for a highlight that should not
        // come, for the keyboard up to 5 seconds for one that should.
        answerNextPopupMenu([&](QMenu *menu) {
            // The highlight comes once the menu is up; a mouse's menu has none.
            waitFor([&] { return menu->activeAction() != nullptr; }, way.highlighted.isEmpty() ? 200 : 5000);
            highlighted = menu->activeAction() ? menu->activeAction()->objectName() : QString();
            menu->close();
        });
        way.open();
        EXPECT_EQ(highlighted, way.highlighted) << way.how;
    }
    // Enter then chooses it: the list's menu on its row, Rip It!.
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    selectRow(*window, 0);
    answerNextPopupMenu([](QMenu *menu) {
        ASSERT_TRUE(waitFor([&] { return menu->activeAction() != nullptr; }));
        EXPECT_EQ(menu->activeAction()->objectName(), "RipEntryAction");
        EXPECT_EQ(menu->activeAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R)); // shown beside it
        // Return goes to the menu itself and sets off the highlighted action, so the rip that
        // follows shows that the highlight is a real choice.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(c.list, Qt::Key_Menu);
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(readFile(dir.file("textures/sky.DTX")), "s");
}

TEST_F(KeysTest, EveryButtonOfAQuestionHasAnAltKey)
{
    openThroughDialog(*window, archive);
    // A file already lying where the rip would write is what brings up the question.
    std::filesystem::create_directories(dir.file("textures"));
    dir.write("textures/sky.DTX", "edited");
    ShownBox shown;
    QStringList keys;
    // Answers are set up in the reverse of the order they are needed: first the one for the
    // question, then the one for the menu, and last the right-click that starts it all.
    answerNextMessageBox(QStringLiteral("ReplaceQuestion"), shown, [&](QMessageBox *box) {
        // A screen reader tells each button's key: Enter for the default one.
        for (QAbstractButton *button : box->buttons())
            keys << QKeySequence::mnemonic(button->text()).toString() + " / "
                        + QAccessible::queryAccessibleInterface(button)->text(QAccessible::Accelerator);
        box->reject();
    });
    ShownMenu menu;
    answerNextMenu(QStringLiteral("RipArchiveAction"), menu);
    rightClick(c.tree, c.tree->model()->index(0, 0));
    ASSERT_TRUE(ripEnded(*window));
    EXPECT_EQ(shown.buttonTexts, QStringList({"Skip Existing", "Cancel", "Replace"}));
    // The left part is the key marked in the button's text, the right part what a screen reader is
    // told. They differ for Skip Existing alone, as it is the default button.
    EXPECT_EQ(keys, QStringList({"Alt+S / Enter", "Alt+C / Alt+C", "Alt+R / Alt+R"}));
    // Dismissing the question must leave the user's own file as it was, not replaced by "s".
    EXPECT_EQ(readFile(dir.file("textures/sky.DTX")), "edited");
}

TEST_F(KeysTest, TheEmptyWindowSaysHowToOpenAnArchive)
{
    // The same interface is asked before and after the open, so the description has to follow the
    // tree's state.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(c.tree);
    EXPECT_EQ(tree->text(QAccessible::Description), DirectoryView::EmptyHint);
    EXPECT_TRUE(DirectoryView::EmptyHint.contains("Ctrl+O"));
    openThroughDialog(*window, archive);
    EXPECT_EQ(tree->text(QAccessible::Description), "");
}
