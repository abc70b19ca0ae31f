#include "tests/support/guisupport.h"

#include "archive/directorytree.h"
#include "preview/previewwindow.h"
#include "ui/directorymodel.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace quarn::test {

Controls controlsOf(MainWindow &window)
{
    Controls c{};
    c.tree = window.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
    c.list = window.findChild<QTreeView *>(QStringLiteral("ListView"));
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
    return QTest::qWaitFor(done, timeoutMs);
}

void answerNextModal(std::function<void(QWidget *)> answer)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

void answerNextMenu(const QString &choice, ShownMenu &shown)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, choice, &shown] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        poll->deleteLater();
        shown.objectName = menu->objectName();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            (action->isEnabled() ? shown.enabled : shown.disabled) << action->objectName();
            if (action->objectName() == choice && action->isEnabled())
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    poll->start();
}

void dismissNextMessageBox(ShownBox &shown)
{
    answerNextModal([&shown](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        shown = {box->windowTitle(), box->text(),       box->icon(),        box->standardButtons(),
                 box->objectName(),  box->textFormat(), box->informativeText(), box->detailedText()};
        box->done(0);
    });
}

void openThroughDialog(MainWindow &window, const std::string &path, ShownBox *afterwards)
{
    answerNextModal([path, afterwards](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        // As a user would: type the path into the name box.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
        static_cast<QDialog *>(dialog)->accept();
        if (afterwards)
            dismissNextMessageBox(*afterwards);
    });
    QTest::mouseClick(controlsOf(window).openButton, Qt::LeftButton);
}

void rightClick(QTreeView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
}

void selectNode(MainWindow &window, const DirectoryNode *node)
{
    QTreeView *tree = controlsOf(window).tree;
    auto *model = static_cast<DirectoryModel *>(tree->model());
    if (node)
        tree->selectionModel()->setCurrentIndex(model->indexOf(node), QItemSelectionModel::ClearAndSelect);
    else
        tree->selectionModel()->clearSelection();
}

bool listDirectory(MainWindow &window, const DirectoryNode *node)
{
    selectNode(window, node);
    const Controls c = controlsOf(window);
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
    return waitFor([&] { return !timer->isActive(); });
}

} // namespace quarn::test
