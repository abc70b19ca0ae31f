#include "tests/support/guisupport.h"

#include "ui/directorymodel.h"
#include "ui/quarnrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace quarn::test {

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

void dismissNextMessageBox(ShownBox &shown)
{
    answerNextModal([&shown](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->objectName()};
        box->done(0);
    });
}

static void answerOpenDialog(const std::string &path, ShownBox *afterwards)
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
}

void openThroughDialog(TRipperUI &window, const std::string &path, ShownBox *afterwards)
{
    answerOpenDialog(path, afterwards);
    window.OpenButtonClick();
}

void clickOpenButton(TRipperUI &window, const std::string &path, ShownBox *afterwards)
{
    answerOpenDialog(path, afterwards);
    QTest::mouseClick(window.OpenButton, Qt::LeftButton);
}

void selectNode(TRipperUI &window, const DirectoryNode *node)
{
    auto *model = static_cast<DirectoryModel *>(window.ChunkTree->model());
    if (node)
        window.ChunkTree->selectionModel()->setCurrentIndex(model->indexOf(node), QItemSelectionModel::ClearAndSelect);
    else
        window.ChunkTree->selectionModel()->clearSelection();
}

void selectRow(TRipperUI &window, int row)
{
    QItemSelectionModel *selection = window.ListView->selectionModel();
    if (row < 0)
        selection->clearSelection();
    else
        selection->setCurrentIndex(window.ListView->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void pump(int ms)
{
    QTest::qWait(ms);
}

} // namespace quarn::test
