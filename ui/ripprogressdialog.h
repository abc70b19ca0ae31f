#pragma once

#include "export/bulkexport.h"

#include <QPointer>
#include <QProgressDialog>

class QMessageBox;

namespace quarn {

class BulkRipper;

// The progress of a bulk rip and, at its end, the report of what was not
// ripped. It shows itself only when the rip takes longer than half a
// second. Cancel asks the ripper to stop; closing the dialog (its close
// button, the window manager, Esc) first asks whether to. It blocks no
// window, so that the main window can still be closed; what the window
// offers meanwhile asks whether a rip runs.
class RipProgressDialog : public QProgressDialog {
    Q_OBJECT

public:
    // Follows the progress of `ripper`, which rips into `folder`.
    RipProgressDialog(BulkRipper *ripper, const QString &folder, QWidget *parent);

    // Hides the progress and, when there is more to tell than how much was
    // ripped (files not ripped, a cancel, an early stop), shows the report
    // and waits until it is closed. True when the report's Open Folder
    // closed it.
    bool showReport(const BulkExport::Summary &summary);

    // "Ripped N files (X MB) into FOLDER": what a rip did, for the status
    // line and the report.
    static QString rippedText(const BulkExport::Summary &summary, const QString &folder);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Takes the keyboard once shown, so that Esc reaches it.
    void showEvent(QShowEvent *event) override;

public slots:
    // Esc, like the close button: asks before stopping the rip.
    void reject() override;

private:
    // "Stop the rip?", Stop or Go On.
    void askToStop();
    void showProgress(const BulkExport::Progress &progress, const QString &currentPath);

    QString m_folder;
    QPointer<QMessageBox> m_stopQuestion;
    bool m_ended = false;
};

} // namespace quarn
