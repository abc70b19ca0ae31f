#pragma once

#include "archive/entryref.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QItemSelectionModel;
class QTimer;

namespace quarn {

class FindResultsModel;

// What is selected among the Find window's results, counted: the files
// (a shadowed version is never one), their bytes and their textures, and
// the status line that tells them after the count of the results. The
// totals are made once the selection has settled for this turn of the
// event loop, so that Ctrl+A over a million rows is counted once, and at
// once when the results change.
class FindSelection : public QObject {
    Q_OBJECT

public:
    FindSelection(const FindResultsModel *model, QItemSelectionModel *selection, QObject *parent);

    int files() const { return m_files; }
    std::int64_t bytes() const { return m_bytes; }
    int textures() const { return m_textures; }
    // Selected rows of a comparison's files deleted from the archives on
    // show, which are none of files().
    int deleted() const { return m_deleted; }

    // The selected files, in the archive's order.
    std::vector<EntryRef> entries() const;
    // The file of the current row when that is selected, otherwise the
    // first selected: what Show in Tree shows (none for a deleted one).
    std::optional<EntryRef> shownEntry() const;
    // That file's row, or -1.
    int shownRow() const;
    // The file of the current row, selected or not; null where that is a
    // shadowed version or there is none.
    const EntryRecord *currentFile() const;

    // "12 of 4,210 files in textures; 3 shadowed versions; 2 selected,
    // 14.1 kB", or that no archive is open.
    QString statusText() const;

signals:
    // The totals were counted anew.
    void changed();

private:
    void count();
    // The selected rows that are files, as runs of rows, each row once, in order.
    std::vector<std::pair<int, int>> fileRuns() const;

    const FindResultsModel *m_model;
    QItemSelectionModel *m_selection;
    QTimer *m_settled;
    int m_files = 0;
    std::int64_t m_bytes = 0;
    int m_textures = 0;
    int m_deleted = 0;
};

} // namespace quarn
