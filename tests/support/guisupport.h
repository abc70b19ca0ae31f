#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

namespace quarn {
class TRipperUI;
class DirectoryNode;
}

namespace quarn::test {

// What a message box showed before the helper dismissed it.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString objectName;
};

// Deals with the next modal window as soon as it appears: `answer` gets it
// and must close it.
void answerNextModal(std::function<void(QWidget *)> answer);

// Arranges for the next message box to be recorded into `shown` and closed.
void dismissNextMessageBox(ShownBox &shown);

// Opens `path` through the window's own open command and dialog. When
// `afterwards` is given, the message box that follows is recorded there.
void openThroughDialog(TRipperUI &window, const std::string &path, ShownBox *afterwards = nullptr);
// The same by a click on the open button, so that errors take the way of
// any event: the application's error report, recorded in `afterwards`.
void clickOpenButton(TRipperUI &window, const std::string &path, ShownBox *afterwards = nullptr);

// Selects `node` in the tree (or clears the selection), as a click would.
void selectNode(TRipperUI &window, const DirectoryNode *node);
// Selects row `row` of the file list (or clears it with -1).
void selectRow(TRipperUI &window, int row);

// Lets the event loop run for `ms` milliseconds.
void pump(int ms);

} // namespace quarn::test
