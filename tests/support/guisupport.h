#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

class QTimer;
class QToolButton;
class QTreeView;

namespace quarn {
class DirectoryNode;
class FileListModel;
class MainWindow;
class PreviewWindow;
}

namespace quarn::test {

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
};

// Deals with the next modal window as soon as it appears: `answer` gets it
// and must close it.
void answerNextModal(std::function<void(QWidget *)> answer);

// Deals with the next context menu as soon as it shows: records which of
// its actions are enabled (by object name) and clicks the one named
// `choice`, or closes the menu when it is empty or disabled.
struct ShownMenu {
    QString objectName;
    QStringList enabled;
    QStringList disabled;
};
void answerNextMenu(const QString &choice, ShownMenu &shown);

// Arranges for the next message box to be recorded into `shown` and closed.
void dismissNextMessageBox(ShownBox &shown);

// Opens `path` through the window's own open command and dialog, typing the
// path into the dialog's name box. When `afterwards` is given, the message
// box that follows is recorded there.
void openThroughDialog(MainWindow &window, const std::string &path, ShownBox *afterwards = nullptr);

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

// Lets the event loop run until `done` holds, for at most `timeoutMs`.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);

} // namespace quarn::test
