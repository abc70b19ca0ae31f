#pragma once

#include "export/bulkexport.h"

#include <QProgressDialog>

namespace quarn {

class BulkRipper;

// The progress of a bulk rip and, at its end, the report of what was not
// ripped. Window-modal while it shows, so nothing else can be opened or
// ripped; it shows itself only when the rip takes longer than half a
// second. Cancel asks the ripper to stop.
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

private:
    void showProgress(const BulkExport::Progress &progress, const QString &currentPath);

    QString m_folder;
};

} // namespace quarn
