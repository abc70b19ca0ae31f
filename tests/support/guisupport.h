#pragma once

#include "archive/archivestack.h"

#include <QAccessible>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class QFileDialog;
class QMenu;
class QTimer;
class QToolButton;
class QTreeView;

namespace quarn {
class DirectoryNode;
class FileListModel;
class MainWindow;
class PreviewWindow;
}

// QStrings in test failures, as text.
void PrintTo(const QString &text, std::ostream *out);

namespace quarn::test {

// One archive as the window holds it: archives in load order, one of them.
inline std::shared_ptr<const ArchiveStack> stackOf(std::shared_ptr<const OpenArchive> archive)
{
    return std::make_shared<const ArchiveStack>(std::move(archive));
}

// The main window's controls, found by their object names as any tool would.
struct Controls {
    QTreeView *tree;
    QTreeView *list;
    FileListModel *listModel;
    QToolButton *openButton;
    QToolButton *ripButton;
    QToolButton *expandButton;
    QTimer *listTimer;
    QTimer *previewTimer;
    PreviewWindow *preview;
};
Controls controlsOf(MainWindow &window);

// What a message box showed before the helper dismissed it.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString objectName;
    Qt::TextFormat textFormat = Qt::AutoText;
    QString informativeText;
    QString detailedText;
    QStringList buttonTexts;
    QString defaultButton; // what Enter clicks
    QString escapeButton;  // what Esc clicks
};

// Deals with the next modal window as soon as it appears: `answer` gets it
// and must close it.
void answerNextModal(std::function<void(QWidget *)> answer);

// Drops the helpers above (and a file dialog's stand-in) that are still
// waiting for what they answer, so that none outlives its test and answers
// in the next one. Called after every test.
void dropUnansweredPolls();

// How long a modal window no helper answers may stay open.
constexpr int UnansweredModalMs = 5000;
// From now on, a modal window that no helper has been handed and that stays
// open for UnansweredModalMs fails the test it shows in, with its title and
// text, and is closed: a test that did not expect it ends in seconds
// instead of hanging. Called once, at the start.
void watchForUnansweredModals();

// Deals with the next context menu as soon as it shows: `answer` gets it
// and must close it, or choose one of its actions.
void answerNextPopupMenu(std::function<void(QMenu *)> answer);

// Deals with the next context menu as soon as it shows: records which of
// its actions are enabled (by object name) and clicks the one named
// `choice`, or closes the menu when it is empty or disabled.
struct ShownMenu {
    QString objectName;
    QStringList enabled;
    QStringList disabled;
};
void answerNextMenu(const QString &choice, ShownMenu &shown);

// Deals with the next message box named `objectName` as soon as it shows,
// whatever else is modal then: records it into `shown` and clicks its
// button labelled `button`.
void clickInNextMessageBox(const QString &objectName, const QString &button, ShownBox &shown);

// Deals with the next message box named `objectName` as soon as it shows:
// records it into `shown`, then `answer` gets it and must close it.
void answerNextMessageBox(const QString &objectName, ShownBox &shown, std::function<void(QMessageBox *)> answer);

// Arranges for the next message box to be recorded into `shown` and closed.
void dismissNextMessageBox(ShownBox &shown);

// Opens `path` through the window's own open command, as if the user chose
// it in the open dialog: the dialog is set up as for a user, and `path` is
// what it returns. When `afterwards` is given, the message box that follows
// is recorded there.
void openThroughDialog(MainWindow &window, const std::string &path, ShownBox *afterwards = nullptr);

// Waits until `dialog` is on the screen, in `folder`, with that folder's
// listing loaded: only then do its views and name box show what a user
// would see.
bool waitUntilShown(QFileDialog &dialog, const QString &folder);

// Right-clicks the item at `index` (or the view's empty space), as a user would.
void rightClick(QTreeView *view, const QModelIndex &index);

// Selects `node` in the tree (or clears the selection), as a click would.
void selectNode(MainWindow &window, const DirectoryNode *node);
// Selects `node` and waits until the list shows its entries.
bool listDirectory(MainWindow &window, const DirectoryNode *node);
// Selects row `row` of the file list (or clears it with -1).
void selectRow(MainWindow &window, int row);
// Selects row `row` and waits until its preview has run.
bool previewRow(MainWindow &window, int row);

// Waits until no rip of the window runs any more: Rip It! copies on a
// thread of its own.
bool ripEnded(MainWindow &window);

// Lets the event loop run until `done` holds, for at most `timeoutMs`.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);

// Shows `window` (or raises it) and waits until it is on the screen and
// active, as keyboard shortcuts need.
bool showActive(QWidget *window);

// The text the tooltip of `widget` shows when the pointer rests on it, as
// plain text (markup rendered, as a reader of the screen gets it); empty
// when it shows none.
QString shownToolTip(QWidget *widget);

// One control of an accessible tree, as assistive technology finds it.
struct AccessibleControl {
    QString path; // the names (or object names) from the root down, for messages
    QObject *object; // null for the items of a view
    QAccessible::Role role;
    QString name;
    bool parentLeadsBack; // its parent() is the interface it was reached from
};

// Walks the accessible tree of `root` (a window, a menu) child by child,
// as a screen reader does, and returns `root` and every control below it
// that a user can reach: all that is not invisible, but for what only
// holds, divides or decorates others (panes, tool and status bars,
// splitters, grips, separators, scroll bars).
std::vector<AccessibleControl> reachableControls(QObject *root);

} // namespace quarn::test
