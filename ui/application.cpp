#include "ui/application.h"

#include <QMessageBox>

#include <exception>

namespace quarn {

RipperApplication::RipperApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The name, not the display name: Qt would append a display name to
    // every window caption, and the main window's caption is its own.
    setApplicationName(ApplicationTitle);
    setDesktopFileName(QStringLiteral("quarnrip"));
}

bool RipperApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showErrorReport(QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorReport(QStringLiteral("Unknown error"));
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

} // namespace quarn
