/*
 * Shows a running rip's progress, lets the user stop it and reports how it ended. Progress signals
 * from the ripper feed showProgress(), while the Cancel button goes straight to the ripper.
 * Closing the dialog and Esc meet in askToStop(), whose Stop button emits the same canceled
 * signal. showReport() comes last and once: it sets m_ended, which is not reset and silences any
 * later stop question.
 */
#include "ui/ripprogressdialog.h"

#include "ui/application.h"
#include "ui/bulkripper.h"
#include "ui/uitext.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace quarn {

namespace {

// The system's own words where the system refused, as rez and the shell say it.
QString problemText(const BulkProblem &problem)
{
    if (problem.systemError != 0)
        return QString::fromLocal8Bit(std::strerror(problem.systemError));
    return QString::fromStdString(problem.reason);
}

} // namespace

RipProgressDialog::RipProgressDialog(BulkRipper *ripper, const QString &folder, QWidget *parent)
    : QProgressDialog(parent)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("RipProgress"));
    setWindowTitle(QStringLiteral("Ripping"));
    setMinimumDuration(500);
    // Without these two, QProgressDialog would reset or hide itself on reaching its maximum; here
    // showReport() decides when it goes.
    setAutoClose(false);
    setAutoReset(false);
    // The bar counts thousandths, so byte totals beyond the range of int still fit.
    setRange(0, 1000);
    setMinimumWidth(400);
    connect(ripper, &BulkRipper::progressed, this, &RipProgressDialog::showProgress);
    connect(this, &QProgressDialog::canceled, ripper, &BulkRipper::cancel);
    showProgress({}, {});
    setValue(0); // starts the wait of half a second
}

void RipProgressDialog::showProgress(const BulkExport::Progress &progress, const QString &currentPath)
{
    constexpr int PathWidth = 480; // pixels; a long path is elided in the middle
    // One arg() call fills all the places in a single pass, so a folder or file name that contains
    // "%2" is left as it is.
    setLabelText(QStringLiteral("Ripping into %1\n%2 of %3, %4 of %5\n%6")
                     .arg(fontMetrics().elidedText(m_folder, Qt::ElideMiddle, PathWidth),
                          groupedNumber(progress.filesDone), counted(progress.filesTotal, "file", "files"),
                          sizeText(progress.bytesDone), sizeText(progress.bytesTotal),
                          fontMetrics().elidedText(currentPath, Qt::ElideMiddle, PathWidth)));
    // Bytes measure the work better than files, which serve only when there are no bytes to copy,
    // as with empty files; with neither, the share is 0. So 250 of 1000 bytes gives 250, and 1000
    // of 1000 is held at 999.
    const double share = progress.bytesTotal > 0 ? double(progress.bytesDone) / double(progress.bytesTotal)
                         : progress.filesTotal > 0 ? double(progress.filesDone) / progress.filesTotal
                                                   : 0.0;
    // The bar stays short of its end until the report replaces it.
    if (!wasCanceled())
        setValue(std::clamp(int(share * 1000), 0, 999));
}

QString RipProgressDialog::rippedText(const BulkExport::Summary &summary, const QString &folder)
{
    QString text = QStringLiteral("Ripped %1 (%2) into %3")
                       .arg(counted(summary.ripped, "file", "files"), sizeText(summary.rippedBytes), folder);
    if (summary.skipped > 0)
        text += QStringLiteral("; %1 already there left as %2")
                    .arg(counted(summary.skipped, "file", "files"),
                         summary.skipped == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    return text;
}

void RipProgressDialog::showEvent(QShowEvent *event)
{
    QProgressDialog::showEvent(event);
    activateWindow();
    raise();
}

void RipProgressDialog::closeEvent(QCloseEvent *event)
{
    // The dialog goes with the rip's report, never before it.
    event->ignore();
    askToStop();
}

void RipProgressDialog::reject()
{
    // QDialog's own reject() is not called, since it would hide the dialog while the rip goes on.
    askToStop();
}

void RipProgressDialog::askToStop()
{
    // Nothing to ask once the rip has ended or been cancelled, or while the question is already
    // open. The QPointer turns null when the box is deleted, so a later Esc can ask again.
    if (m_ended || wasCanceled() || (m_stopQuestion && m_stopQuestion->isVisible()))
        return;
    // Asked without a loop of its own: the rip goes on, and may end, while
    // the question is open.
    auto *question = new QMessageBox(QMessageBox::Question, ApplicationTitle, QStringLiteral("Stop the rip?"),
                                     QMessageBox::NoButton, this);
    connect(question, &QDialog::finished, question, &QObject::deleteLater);
    question->setObjectName(QStringLiteral("StopQuestion"));
    question->setTextFormat(Qt::PlainText);
    QPushButton *stop = question->addButton(QStringLiteral("&Stop"), QMessageBox::DestructiveRole);
    QPushButton *goOn = question->addButton(QStringLiteral("&Go On"), QMessageBox::RejectRole);
    question->setDefaultButton(goOn);
    question->setEscapeButton(goOn);
    connect(question, &QMessageBox::buttonClicked, this, [this, stop](QAbstractButton *clicked) {
        // Checked again, as the rip may have ended or been cancelled since the question opened.
        // The signal reaches the ripper and also QProgressDialog's own cancel(), which makes
        // wasCanceled() true.
        if (clicked == stop && !m_ended && !wasCanceled())
            emit canceled();
    });
    m_stopQuestion = question;
    question->open();
}

bool RipProgressDialog::showReport(const BulkExport::Summary &summary)
{
    // Set before the question is closed, so that nothing it sets off can still cancel.
    m_ended = true;
    if (m_stopQuestion)
        m_stopQuestion->close();
    hide();
    // A plain success needs no box. Files skipped because they were already there do not count as
    // a problem here.
    if (summary.problems.empty() && !summary.cancelled && summary.stoppedBy.empty())
        return false;
    QString text;
    if (summary.cancelled)
        text = QStringLiteral("The rip was cancelled. ");
    else if (!summary.stoppedBy.empty()) {
        QString reason = summary.stoppedBySystemError != 0
                             ? QString::fromLocal8Bit(std::strerror(summary.stoppedBySystemError))
                             : QString::fromStdString(summary.stoppedBy);
        // The sentence built below adds its own full stop: "Disk full." would otherwise end in
        // two.
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1); // a message that is a sentence of its own
        text = QStringLiteral("The rip stopped: %1. ").arg(reason);
    }
    text += rippedText(summary, m_folder) + QLatin1Char('.');
    if (summary.cancelled)
        text += QStringLiteral("\n%1 not ripped because of the cancel.")
                    .arg(summary.cancelledFiles == 1 ? QStringLiteral("1 file was")
                                                     : counted(summary.cancelledFiles, "file", "files were"));
    QStringList lines;
    for (const BulkProblem &problem : summary.problems)
        lines << QString::fromStdString(problem.path) + QStringLiteral(": ") + problemText(problem);
    QMessageBox box(QMessageBox::Warning, ApplicationTitle, text, QMessageBox::Ok, parentWidget());
    box.setObjectName(QStringLiteral("RipReport"));
    box.setTextFormat(Qt::PlainText);
    if (!lines.isEmpty()) {
        // Qt decides between plain and rich text on the first line alone,
        // and "Not ripped:" keeps archive names that follow it plain.
        constexpr int Shown = 10;
        QString informative = QStringLiteral("Not ripped:\n") + lines.mid(0, Shown).join(QLatin1Char('\n'));
        // With 12 problems the box lists 10, says "and 2 more" and puts all 12 in the details;
        // with 10 or fewer it needs no details.
        if (lines.size() > Shown) {
            informative += QStringLiteral("\n... and %1 more (see the details)").arg(groupedNumber(lines.size() - Shown));
            box.setDetailedText(lines.join(QLatin1Char('\n')));
        }
        box.setInformativeText(informative);
    }
    QPushButton *openFolder = box.addButton(QStringLiteral("&Open Folder"), QMessageBox::ActionRole);
    // Runs an event loop of its own until the box is closed, so the caller must keep this dialog
    // alive until showReport() returns.
    box.exec();
    return box.clickedButton() == openFolder;
}

} // namespace quarn
