/*
 * Lets tests drive the real windows and answer what those windows open. A modal dialog or menu
 * usually blocks its opener in a nested event loop, so a test arms a helper first and then
 * triggers the action; the helper's poll timer fires inside that nested loop, finds the window and
 * hands it to the answer. A second timer watches for modal windows that no helper took, and the
 * two sides share the list of windows being answered. The remaining helpers find controls by
 * object name, send input events, wait for the resulting timers or threads to settle, and flatten
 * the accessible tree for checking.
 */
#include "tests/support/guisupport.h"

#include "archive/directorytree.h"
#include "ui/directorymodel.h"
#include "ui/filechooser.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

// GoogleTest finds this through argument-dependent lookup, so it must stay in QString's own
// namespace, the global one; inside quarn it would not be found.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace quarn::test {

Controls controlsOf(MainWindow &window)
{
    Controls c{};
    c.tree = window.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
    c.list = window.findChild<QTreeView *>(QStringLiteral("ListView"));
    // The list is dereferenced here, so "ListView" has to exist. The other lookups just leave a
    // null pointer when the name is not found, and the cast gives null for a model of another
    // class.
    c.listModel = qobject_cast<FileListModel *>(c.list->model());
    c.openButton = window.findChild<QToolButton *>(QStringLiteral("OpenButton"));
    c.ripButton = window.findChild<QToolButton *>(QStringLiteral("RipButton"));
    c.expandButton = window.findChild<QToolButton *>(QStringLiteral("ExpandButton"));
    c.listTimer = window.findChild<QTimer *>(QStringLiteral("Timer1"));
    c.previewTimer = window.findChild<QTimer *>(QStringLiteral("Timer2"));
    c.preview = window.findChild<PreviewWindow *>(QStringLiteral("InfoWin"));
    return c;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // The condition is tested before any waiting, so one that already holds returns at once. A
    // timeout is reported only through the false result.
    return QTest::qWaitFor(done, timeoutMs);
}

bool ripEnded(MainWindow &window)
{
    return waitFor([&] { return !window.isRipping(); }, 20000);
}

bool showActive(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    // Activation is requested after exposure because a window system may ignore the request for a
    // window that is not on the screen yet.
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

namespace {

constexpr const char *PollName = "quarn-test-poll";

// A timer that looks for something every 5 ms; the caller connects the
// looking, and stops and deletes the timer once it has found it.
QTimer *startPoll()
{
    // The application owns the poll, which is what lets dropUnansweredPolls find it among the
    // direct children of qApp by its name.
    auto *poll = new QTimer(qApp);
    poll->setObjectName(QLatin1String(PollName));
    poll->setInterval(5);
    poll->start();
    return poll;
}

// A button's text as it reads: its Alt-key marks taken out.
QString readText(const QAbstractButton *button)
{
    QString text = button->text();
    // The step after a removal skips the character that moved into the gap. With "A&&B", the mark
    // at 1 is removed, the second one slides to 1, and i goes on to 2, so "A&B" remains.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1); // "&&" leaves the second
    return text;
}

ShownBox recorded(const QMessageBox *box)
{
    // The values go in by position, so their order must follow the fields of ShownBox. The three
    // empty ones at the end are the button texts, default button and escape button, filled in
    // below when the box has them.
    ShownBox shown{box->windowTitle(),    box->text(),          box->icon(),
                   box->standardButtons(), box->objectName(),    box->textFormat(),
                   box->informativeText(), box->detailedText(), {},
                   {},                    {}};
    for (const QAbstractButton *button : box->buttons())
        shown.buttonTexts << readText(button);
    if (box->defaultButton())
        shown.defaultButton = readText(box->defaultButton());
    if (box->escapeButton())
        shown.escapeButton = readText(box->escapeButton());
    return shown;
}

// The windows a helper has been handed and is answering now: the watchdog
// leaves them alone, however long the answer takes.
QList<QPointer<QWidget>> &beingAnswered()
{
    static QList<QPointer<QWidget>> answering;
    return answering;
}

// Hands `window` to `answer`, telling the watchdog meanwhile.
template <typename Window, typename Answer>
void answerWith(Window *window, const Answer &answer)
{
    // This is a list and not a single pointer because an answer may run the event loop itself, and
    // another helper may then answer a second window before the first answer returns.
    beingAnswered().append(QPointer<QWidget>(window));
    answer(window);
    beingAnswered().removeAll(QPointer<QWidget>(window));
    beingAnswered().removeAll(QPointer<QWidget>());
}

QString described(QWidget *modal)
{
    QString text = QStringLiteral("%1 \"%2\"").arg(QLatin1String(modal->metaObject()->className()),
                                                   modal->windowTitle());
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        text += QStringLiteral(": ") + box->text();
    else if (auto *dialog = qobject_cast<QFileDialog *>(modal))
        text += QStringLiteral(" in ") + dialog->directory().absolutePath();
    return text;
}

} // namespace

void dropUnansweredPolls()
{
    // Deleting a poll also destroys its callback, which may hold a reference to a ShownBox or
    // ShownMenu local to the test that just ended. The watchdog has another name and so survives.
    for (QTimer *poll : qApp->findChildren<QTimer *>(QLatin1String(PollName), Qt::FindDirectChildrenOnly))
        delete poll;
    FileChooser::dropStandIn();
}

void watchForUnansweredModals()
{
    auto *watchdog = new QTimer(qApp);
    watchdog->setObjectName(QStringLiteral("quarn-test-modal-watchdog"));
    watchdog->setInterval(100);
    struct Seen {
        QPointer<QWidget> modal;
        QElapsedTimer since;
    };
    // The timer's callback outlives this function, so the state it keeps from tick to tick is
    // shared with it and not a local.
    auto seen = std::make_shared<Seen>();
    QObject::connect(watchdog, &QTimer::timeout, watchdog, [seen] {
        QWidget *modal = QApplication::activeModalWidget();
        // Forgetting the window here means that one still open after its answer returns gets the
        // full time again, counted from the next tick.
        if (!modal || beingAnswered().contains(QPointer<QWidget>(modal))) {
            seen->modal = nullptr;
            return;
        }
        // The clock starts at the tick that first sees the window, not when it opened, so the
        // limit can be overrun by about one or two 100 ms intervals.
        if (seen->modal != modal) {
            seen->modal = modal;
            seen->since.start();
            return;
        }
        if (seen->since.elapsed() < UnansweredModalMs)
            return;
        // Cleared before closing, so a window that refuses to close is timed afresh and fails the
        // test again after another 5 s, not at every tick.
        seen->modal = nullptr;
        ADD_FAILURE() << "a modal window nobody answered was open for "
                      << UnansweredModalMs / 1000 << " s, and is closed now: " << described(modal).toStdString();
        // Rejecting a dialog ends its exec() with the rejected result, so the code that opened it
        // carries on as if the user had cancelled.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watchdog->start();
}

void answerNextModal(std::function<void(QWidget *)> answer)
{
    QTimer *poll = startPoll();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The poll stops before the answer runs, since an answer that spins the event loop would
        // otherwise be started again for the same window. Deletion is deferred because this
        // callback, and the answer it holds, belong to the poll's connection and are still in use.
        poll->stop();
        poll->deleteLater();
        answerWith(modal, answer);
    });
}

void answerNextPopupMenu(std::function<void(QMenu *)> answer)
{
    QTimer *poll = startPoll();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        // Another kind of popup, such as a combo box's list, fails the cast, and the poll keeps
        // looking.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        poll->deleteLater();
        answerWith(menu, answer);
    });
}

void answerNextMenu(const QString &choice, ShownMenu &shown)
{
    // The menu is recorded by reference at a later time, so `shown` must live until the menu has
    // been answered or the polls are dropped.
    answerNextPopupMenu([choice, &shown](QMenu *menu) {
        shown.objectName = menu->objectName();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (!action->isVisible()) // not in the menu as it shows
                continue;
            (action->isEnabled() ? shown.enabled : shown.disabled) << action->objectName();
            if (action->objectName() == choice && action->isEnabled())
                chosen = action;
        }
        // A click at the action's place triggers it and closes the menu as well, so a menu run
        // with exec() returns the chosen action.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
}

void clickInNextMessageBox(const QString &objectName, const QString &button, ShownBox &shown)
{
    answerNextMessageBox(objectName, shown, [button](QMessageBox *box) {
        // Labels are compared without their Alt-key marks, so "Save" matches a button whose text
        // is "&Save". If no button matches, the box is rejected so that the test can go on; the
        // recorded button texts then show what was there.
        for (QAbstractButton *each : box->buttons())
            if (readText(each) == button) {
                each->click();
                return;
            }
        box->reject();
    });
}

void answerNextMessageBox(const QString &objectName, ShownBox &shown, std::function<void(QMessageBox *)> answer)
{
    QTimer *poll = startPoll();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, objectName, &shown, answer = std::move(answer)] {
        // All top-level windows are searched, not just the active modal one, so a box is found
        // even beneath another modal window. The visibility check passes over boxes that exist but
        // are not yet shown or already dismissed.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (!box || !box->isVisible() || box->objectName() != objectName)
                continue;
            poll->stop();
            poll->deleteLater();
            // Recorded before the answer runs, because the answer closes the box and may lead to
            // its destruction.
            shown = recorded(box);
            answerWith(box, answer);
            return;
        }
    });
}

void dismissNextMessageBox(ShownBox &shown)
{
    // This takes whichever modal window comes next. One that is not a message box is closed and
    // `shown` stays as it was, so a test can tell from its empty fields.
    answerNextModal([&shown](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        shown = recorded(box);
        // Ends the box with result 0, without clicking any of its buttons.
        box->done(0);
    });
}

void openThroughDialog(MainWindow &window, const std::string &path, ShownBox *afterwards)
{
    // As a user would: choose the file, whatever the dialog preselected.
    FileChooser::answerNextWith([path](QFileDialog &dialog) {
        EXPECT_EQ(dialog.objectName(), "OpenDialog1");
        return QString::fromStdString(path);
    });
    if (afterwards)
        dismissNextMessageBox(*afterwards);
    // Both answers are armed above, because the dialog and the message box may already have come
    // and gone by the time this click returns.
    QTest::mouseClick(controlsOf(window).openButton, Qt::LeftButton);
    EXPECT_FALSE(FileChooser::standInWaits()) << "the open button showed no open dialog";
}

bool waitUntilShown(QFileDialog &dialog, const QString &folder)
{
    // The dialog lists its folder on a thread of its own; what it shows and
    // what its name box completes depend on the listing having arrived.
    auto *files = dialog.findChild<QFileSystemModel *>();
    if (!files)
        return false;
    // The index is looked up anew on each pass since it may not be valid at first. A valid one is
    // not enough: canFetchMore stays true until the folder's listing has been requested, and both
    // paths are made absolute so that a relative `folder` compares equal.
    return waitFor([&] {
        const QModelIndex index = files->index(folder);
        return index.isValid() && !files->canFetchMore(index) && dialog.isVisible()
               && dialog.directory().absolutePath() == QDir(folder).absolutePath();
    });
}

void rightClick(QTreeView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    // The event is delivered before sendEvent returns, so if the view runs its menu with exec(),
    // the menu's answer must be armed beforehand. The position is in viewport coordinates, hence
    // the viewport as receiver.
    QApplication::sendEvent(view->viewport(), &event);
}

void selectNode(MainWindow &window, const DirectoryNode *node)
{
    QTreeView *tree = controlsOf(window).tree;
    // The cast is unchecked: the tree must use a DirectoryModel directly, with no proxy model in
    // between.
    auto *model = static_cast<DirectoryModel *>(tree->model());
    // Without a node only the selection goes; clearSelection leaves the current index where it
    // was.
    if (node)
        tree->selectionModel()->setCurrentIndex(model->indexOf(node), QItemSelectionModel::ClearAndSelect);
    else
        tree->selectionModel()->clearSelection();
}

bool listDirectory(MainWindow &window, const DirectoryNode *node)
{
    selectNode(window, node);
    const Controls c = controlsOf(window);
    // The addresses are compared, so another directory with equal entries does not pass for this
    // one. The timer must be idle too, or a pending update could still change the list. `node`
    // must not be null here, unlike in selectNode.
    return waitFor([&] { return c.listModel->entries() == &node->entries() && !c.listTimer->isActive(); });
}

void selectRow(MainWindow &window, int row)
{
    QTreeView *list = controlsOf(window).list;
    QItemSelectionModel *selection = list->selectionModel();
    if (row < 0)
        selection->clearSelection();
    else
        selection->setCurrentIndex(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool previewRow(MainWindow &window, int row)
{
    selectRow(window, row);
    QTimer *timer = controlsOf(window).previewTimer;
    // An idle timer counts as done, so this returns true at once when the selection did not start
    // it, for instance because the row was already selected.
    return waitFor([&] { return !timer->isActive(); });
}

QString shownToolTip(QWidget *widget)
{
    // The tooltip is a label of its own, whose accessible name is what it
    // shows: its text, or the plain text of the markup it renders.
    auto tipLabel = [] {
        // Qt's tooltip label is a private class, so it is recognised by the object name Qt gives
        // it.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
                return top;
        return static_cast<QWidget *>(nullptr);
    };
    // Qt hides a tooltip only after a while; one still showing is put away.
    if (QWidget *earlier = tipLabel())
        earlier->hide();
    const QPoint at = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    // Sending the help event directly skips the hover delay, and the label can be looked up right
    // afterwards.
    QApplication::sendEvent(widget, &help);
    QWidget *tip = tipLabel();
    return tip ? QAccessible::queryAccessibleInterface(tip)->text(QAccessible::Name) : QString();
}

namespace {

bool onlyHoldsOthers(QAccessible::Role role)
{
    // Roles not listed count as controls, so an unfamiliar role turns up in the results instead of
    // being dropped silently.
    switch (role) {
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::LayeredPane: // a stack of panes, one shown at a time
    case QAccessible::Grouping:
    case QAccessible::ToolBar:
    case QAccessible::StatusBar:
    case QAccessible::Splitter:
    case QAccessible::Grip:
    case QAccessible::Separator:
    case QAccessible::ScrollBar:
    case QAccessible::Whitespace:
    case QAccessible::Border:
        return true;
    default:
        return false;
    }
}

void collectControls(QAccessibleInterface *node, const QString &path, std::vector<AccessibleControl> &found)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child) {
            // A missing child is kept as an entry with no object and no role, its index in the
            // path, so that a test can report the gap.
            found.push_back({path + QStringLiteral("/(child %1)").arg(i), nullptr, QAccessible::NoRole, {}, false});
            continue;
        }
        // Skips everything below an invisible node too.
        if (child->state().invisible)
            continue;
        // The object name stands in for a missing name in the path only; the entry's own name
        // stays empty, so a test can still spot an unnamed control.
        QString label = child->text(QAccessible::Name);
        if (label.isEmpty() && child->object())
            label = child->object()->objectName();
        const QString where = path + QLatin1Char('/') + label;
        if (!onlyHoldsOthers(child->role()))
            found.push_back({where, child->object(), child->role(), child->text(QAccessible::Name),
                             child->parent() == node});
        // Outside the condition on purpose: a toolbar is left out itself, but its buttons are
        // collected, with the toolbar's label still in their paths.
        collectControls(child, where, found);
    }
}

} // namespace

std::vector<AccessibleControl> reachableControls(QObject *root)
{
    std::vector<AccessibleControl> found;
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(root);
    if (!top)
        return found;
    const QString name = top->text(QAccessible::Name);
    // The root is listed whatever its role, so an empty result means that it has no accessible
    // interface.
    found.push_back({name, root, top->role(), name, true});
    collectControls(top, name, found);
    return found;
}

} // namespace quarn::test
