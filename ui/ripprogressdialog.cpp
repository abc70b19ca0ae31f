#include "ui/ripprogressdialog.h"

#include "ui/application.h"
#include "ui/bulkripper.h"
#include "ui/uitext.h"

#include <QMessageBox>

#include <algorithm>

namespace quarn {

RipProgressDialog::RipProgressDialog(BulkRipper *ripper, const QString &folder, QWidget *parent)
    : QProgressDialog(parent)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("RipProgress"));
    setWindowTitle(QStringLiteral("Ripping"));
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(500);
    setAutoClose(false);
    setAutoReset(false);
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
    setLabelText(QStringLiteral("%1 of %2 files, %3 of %4\n%5")
                     .arg(progress.filesDone)
                     .arg(progress.filesTotal)
                     .arg(megabytes(progress.bytesDone), megabytes(progress.bytesTotal),
                          fontMetrics().elidedText(currentPath, Qt::ElideMiddle, PathWidth)));
    const double share = progress.bytesTotal > 0 ? double(progress.bytesDone) / double(progress.bytesTotal)
                         : progress.filesTotal > 0 ? double(progress.filesDone) / progress.filesTotal
                                                   : 0.0;
    // The bar stays short of its end until the report replaces it.
    if (!wasCanceled())
        setValue(std::clamp(int(share * 1000), 0, 999));
}

QString RipProgressDialog::rippedText(const BulkExport::Summary &summary, const QString &folder)
{
    return QStringLiteral("Ripped %1 files (%2) into %3")
        .arg(summary.ripped)
        .arg(megabytes(summary.rippedBytes), folder);
}

void RipProgressDialog::showReport(const BulkExport::Summary &summary)
{
    hide();
    if (summary.problems.empty() && !summary.cancelled && summary.stoppedBy.empty())
        return;
    QString text;
    if (summary.cancelled)
        text = QStringLiteral("The rip was cancelled. ");
    else if (!summary.stoppedBy.empty()) {
        QString reason = QString::fromStdString(summary.stoppedBy);
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1); // a message that is a sentence of its own
        text = QStringLiteral("The rip stopped: %1. ").arg(reason);
    }
    text += rippedText(summary, m_folder) + QLatin1Char('.');
    if (summary.cancelled)
        text += QStringLiteral("\n%1 files were not ripped because of the cancel.").arg(summary.cancelledFiles);
    QStringList lines;
    for (const BulkProblem &problem : summary.problems)
        lines << QString::fromStdString(problem.path + ": " + problem.reason);
    QMessageBox box(QMessageBox::Warning, ApplicationTitle, text, QMessageBox::Ok, parentWidget());
    box.setObjectName(QStringLiteral("RipReport"));
    box.setTextFormat(Qt::PlainText);
    if (!lines.isEmpty()) {
        // Qt decides between plain and rich text on the first line alone,
        // and "Not ripped:" keeps archive names that follow it plain.
        constexpr int Shown = 10;
        QString informative = QStringLiteral("Not ripped:\n") + lines.mid(0, Shown).join(QLatin1Char('\n'));
        if (lines.size() > Shown) {
            informative += QStringLiteral("\n... and %1 more (see the details)").arg(lines.size() - Shown);
            box.setDetailedText(lines.join(QLatin1Char('\n')));
        }
        box.setInformativeText(informative);
    }
    box.exec();
}

} // namespace quarn
