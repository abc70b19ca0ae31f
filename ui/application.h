#pragma once

#include <QApplication>

namespace quarn {

// The application title: the task-bar name and the caption of the error report.
inline const QString ApplicationTitle = QStringLiteral("Wendrik's Quarn Ripper");

// The application object. Any exception that leaves an event or timer handler
// ends up here, is shown in the error report, and the program goes on with
// the next event.
class RipperApplication : public QApplication {
    Q_OBJECT

public:
    RipperApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// The error report's text: the message, with a full stop added when its last
// character sorts after the full stop.
QString errorReportText(const QString &message);

// Shows the error report: error icon, one OK button, the application title.
void showErrorReport(const QString &message);

} // namespace quarn
