#include "ui/application.h"

#include "ui/keyboardmenus.h"

#include <QMessageBox>

namespace quarn {

RipperApplication::RipperApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The name, not the display name: Qt would append a display name to
    // every window caption, and the main window's caption is its own.
    setApplicationName(ApplicationTitle);
    setDesktopFileName(QStringLiteral("quarnrip"));
    installEventFilter(new KeyboardMenus(this));
}

bool RipperApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showErrorReport(std::current_exception());
    }
    return false;
}

QString errorReportText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorReport(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, errorReportText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.setTextFormat(Qt::PlainText); // messages carry names from the archive
    box.exec();
}

QString errorMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void showErrorReport(const std::exception_ptr &failure)
{
    showErrorReport(errorMessage(failure));
}

} // namespace quarn
