// The main window's views own their input: a key press or a menu asked for
// becomes the signal that says what the user wants.

#include "archive/directorytree.h"
#include "archive/entryrecord.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/directorymodel.h"
#include "ui/directoryview.h"
#include "ui/filelistmodel.h"
#include "ui/filelistview.h"
#include "ui/rootcaptiondelegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

// Drives the views with key, tooltip and double-click events and checks the signals, selections
// and texts that come out. Each view is built on a small model in memory and belongs to a plain
// parent window, which deletes it. Signal spies record what a view asks for, so no main window is
// needed to act on it. The last test calls the caption's fitting function directly, with widths
// measured from the application's font.
TEST(FileListViewTest, KeysBecomeWhatTheUserAsked)
{
    auto entries = std::make_shared<EntryList>();
    entries->append(makeEntry("door", "WAV"));
    entries->append(makeEntry("bell", "WAV"));
    QWidget window;
    FileListModel model;
    model.setEntries(entries);
    auto *view = new FileListView(&model, &window);
    QSignalSpy rip(view, &FileListView::ripRequested);
    QSignalSpy play(view, &FileListView::playRequested);
    QSignalSpy stop(view, &FileListView::stopRequested);
    QSignalSpy menu(view, &ArchiveView::menuRequested);
    // Builds the event by hand because the cases need the auto-repeat flag and separate presses
    // and releases. The cast is there because event is public in QObject but protected in the
    // widget classes; being virtual, the call still reaches the view.
    auto press = [&](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool repeat = false) {
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        static_cast<QObject *>(view)->event(&event);
    };

    // The first arrow selects the first row rather than moving past it.
    press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // With nothing selected, value(0) is an invalid index whose row is -1, so the check fails
    // instead of reading past an empty list.
    EXPECT_EQ(view->selectionModel()->selectedRows().value(0).row(), 0);

    // A held key repeats both its presses and its releases. Space therefore plays on the first
    // press alone, and Ctrl+R rips only on the release that is not a repeat.
    const struct {
        const char *what;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        QSignalSpy *told; // null: nothing is told
    } cases[] = {
        {"Space", QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false, &play},
        {"Space held", QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true, nullptr},
        {"keypad Enter", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, false, &play},
        {"Shift+Space", QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, false, nullptr},
        {"Ctrl+R pressed", QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, false, nullptr},
        {"Ctrl+R released while held", QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier, true, nullptr},
        {"Ctrl+R released", QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier, false, &rip},
        {"Escape", QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, false, &stop},
        {"menu key", QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier, false, &menu},
        {"Shift+F10", QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier, false, &menu},
    };
    // The last case has to be one that asks for the menu: the check after the loop reads the index
    // that its signal carried, and the spies are cleared before every case.
    for (const auto &c : cases) {
        for (QSignalSpy *spy : {&rip, &play, &stop, &menu})
            spy->clear();
        press(c.type, c.key, c.modifiers, c.repeat);
        // All four spies are checked, so a key that sends the right signal and a second one
        // besides also fails.
        for (QSignalSpy *spy : {&rip, &play, &stop, &menu})
            EXPECT_EQ(spy->count(), spy == c.told ? 1 : 0) << c.what;
    }
    // A toggle from the keys; from the start for a double-click.
    EXPECT_EQ(menu.first().at(1).value<QModelIndex>(), view->selectionModel()->selectedIndexes().value(0))
        << "on the selected row";
    play.clear();
    // The signal is emitted directly, which spares the test a shown window and mouse positions.
    emit view->doubleClicked(model.index(1, 0));
    // Stops here if nothing was told, since first() must not be called on an empty list.
    ASSERT_EQ(play.count(), 1);
    EXPECT_TRUE(play.first().first().toBool());
}

TEST(DirectoryViewTest, ArrowSelectsTheRootAndTheMenuKeyAsksOnIt)
{
    auto shared = std::make_shared<DirectoryTree>("quarn.rez");
    dirWith(*shared, shared->root(), "textures", {});
    QWidget window;
    DirectoryModel model;
    model.setTree(shared);
    auto *view = new DirectoryView(&model, &window);
    QSignalSpy menu(view, &ArchiveView::menuRequested);
    QTest::keyClick(view, Qt::Key_Down);
    // Compares addresses: the selected index must lead to the very root node of the shared tree,
    // not to one that looks like it.
    EXPECT_EQ(DirectoryModel::nodeOf(view->selectionModel()->selectedIndexes().value(0)), &shared->root());
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(DirectoryModel::nodeOf(menu.first().at(1).value<QModelIndex>()), &shared->root());
}

TEST(DirectoryViewTest, TooltipsShowArchiveTextPlain)
{
    // A directory's name that looks like markup, and a root's path.
    auto shared = std::make_shared<DirectoryTree>("/games/<i>quarn</i>.rez");
    dirWith(*shared, shared->root(), "<b>bold</b> & co", {});
    QWidget window;
    window.resize(400, 300);
    DirectoryModel model;
    model.setTree(shared);
    auto *view = new DirectoryView(&model, &window);
    view->resize(400, 300);
    // The child needs a place on the screen; under a collapsed root its rectangle would be empty
    // and the tooltip position meaningless.
    view->expandAll();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The root row first, then its first child, so both the path and the directory name are tried.
    for (const QModelIndex &index : {model.index(0, 0), model.index(0, 0, model.index(0, 0))}) {
        const QString text = index.data(Qt::ToolTipRole).toString();
        const QPoint at = view->visualRect(index).center();
        // The event takes the point twice, within the viewport and on the screen. It is sent to
        // the viewport because that is the widget an item view gets its tooltips through.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        ASSERT_TRUE(waitFor([] { return !QToolTip::text().isEmpty(); })) << text.toStdString();
        // The angle brackets and the ampersand must come out escaped; otherwise the tooltip would
        // show bold or italic text in place of the characters in the name.
        EXPECT_EQ(QToolTip::text(), "<p style=\"white-space:pre\">" + text.toHtmlEscaped() + "</p>");
        QToolTip::hideText();
        // Hiding can take effect a little later, and the old text would satisfy the next round's
        // wait at once.
        ASSERT_TRUE(waitFor([] { return QToolTip::text().isEmpty(); }));
    }
}

TEST(RootCaptionTest, TheTopArchivesNameStaysWholeWhereThePathIsElided)
{
    const QFontMetrics metrics(QApplication::font());
    const QString caption = QStringLiteral("/home/modder/games/quarn/archives/stack/mymod.rez (+1 below)");
    // Includes the slash before the file name and the count after it, since both are kept as long
    // as the width allows.
    const QString name = QStringLiteral("/mymod.rez (+1 below)");
    const QString ellipsis(QChar(0x2026));
    const int full = metrics.horizontalAdvance(caption);
    const int nameWidth = metrics.horizontalAdvance(name);
    // The widths go down past each limit. One pixel under the full width already forces an
    // ellipsis, the name plus the ellipsis is the narrowest that keeps the name whole, and half
    // the name's width forces the name itself to be cut.
    const struct {
        int width;
        const char *what;
    } widths[] = {{full, "all fits"}, {full - 1, "one pixel short"}, {nameWidth + metrics.horizontalAdvance(ellipsis) + 30, "room for a little"},
                  {nameWidth + metrics.horizontalAdvance(ellipsis), "room for the ellipsis alone"}, {nameWidth / 2, "not even the name"}};
    for (const auto &w : widths) {
        const QString fitted = RootCaptionDelegate::fitted(caption, metrics, w.width);
        EXPECT_LE(metrics.horizontalAdvance(fitted), w.width) << w.what;
        // Three outcomes by width: the caption untouched, the path shortened before the whole
        // name, or, when even that is too wide, the start of the name without its slash, cut with
        // an ellipsis.
        if (w.width >= full)
            EXPECT_EQ(fitted, caption) << w.what;
        else if (w.width >= nameWidth + metrics.horizontalAdvance(ellipsis))
            EXPECT_TRUE(fitted.endsWith(name) && fitted.contains(ellipsis)) << w.what << ": " << fitted.toStdString();
        else
            EXPECT_TRUE(fitted.contains(ellipsis) && fitted.startsWith(QStringLiteral("my"))) << w.what << ": "
                                                                                            << fitted.toStdString();
    }
}
