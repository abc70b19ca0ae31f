#pragma once

#include <QApplication>

#include <exception>
#include <utility>

namespace quarn {

// The application title: the task-bar name and the caption of the error report.
inline const QString ApplicationTitle = QStringLiteral("Wendrik's Quarn Ripper");

// The application object. Commands catch what they throw themselves (see
// runCommand); an exception that still leaves an event or timer handler
// ends up here as a last resort, is shown in the error report, and the
// program goes on with the next event.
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

// What an exception says: its what(), or "Unknown error" for one that is
// no std::exception.
QString errorMessage(const std::exception_ptr &failure);

// Shows the error report for `failure`.
void showErrorReport(const std::exception_ptr &failure);

// Runs one command of the user's and shows the error report for whatever it
// throws. Qt calls an exception that leaves a slot or an event handler
// undefined behaviour, so every command starts inside this.
template <typename Command>
void runCommand(Command &&command)
{
    try {
        std::forward<Command>(command)();
    } catch (...) {
        showErrorReport(std::current_exception());
    }
}

// A slot that runs `member` of `object` as a command, for connect().
template <typename Object>
auto commandSlot(Object *object, void (Object::*member)())
{
    return [object, member] { runCommand([object, member] { (object->*member)(); }); };
}

// A slot that runs `body` as a command, for connect().
template <typename Body>
auto asCommand(Body body)
{
    return [body = std::move(body)] { runCommand(body); };
}

} // namespace quarn
