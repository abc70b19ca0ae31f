/*
 * Turns the selection both views share into files and totals. fileRuns() reduces the selected
 * ranges to runs of file rows, which count() walks for the totals and entries() for the files to
 * hand on. A changed selection starts a zero timer that leads to count(), while a reset of the
 * model counts at once; either way changed() follows. statusText() tells the totals as last
 * counted, not the selection of the moment.
 */
#include "ui/findselection.h"

#include "export/exportentry.h"
#include "preview/textureimage.h"
#include "ui/findresultsmodel.h"
#include "ui/uitext.h"

#include <QItemSelectionModel>
#include <QTimer>

#include <algorithm>

namespace quarn {

FindSelection::FindSelection(const FindResultsModel *model, QItemSelectionModel *selection, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_selection(selection)
    , m_settled(new QTimer(this))
{
    m_settled->setSingleShot(true);
    m_settled->setInterval(0);
    connect(m_settled, &QTimer::timeout, this, &FindSelection::count);
    // Starting a timer that already runs restarts it, so a burst of changes in one turn ends in a
    // single count.
    connect(m_selection, &QItemSelectionModel::selectionChanged, m_settled, qOverload<>(&QTimer::start));
    // After the selection model's own answer to the reset, which empties it.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FindSelection::count);
}

// Ranges can touch or overlap, so they are sorted by their first row and joined. With 10 file
// rows, the ranges 2-4, 4-6 and 8-12 become the runs 2-6 and 8-9.
std::vector<std::pair<int, int>> FindSelection::fileRuns() const
{
    std::vector<std::pair<int, int>> rows;
    for (const QItemSelectionRange &range : m_selection->selection())
        rows.emplace_back(range.top(), range.bottom());
    std::sort(rows.begin(), rows.end());
    // A range selected whole (Ctrl+A) runs on over the shadowed rows after
    // the files, though none of them can be selected.
    const int last = m_model->fileRowCount() - 1;
    std::vector<std::pair<int, int>> runs;
    for (const auto &[top, bottom] : rows) {
        // The ranges are in order, so no later one can hold a file either. Without file rows last
        // is -1 and no run is made.
        if (top > last)
            break;
        if (!runs.empty() && top <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, std::min(bottom, last));
        else
            runs.emplace_back(top, std::min(bottom, last));
    }
    return runs;
}

void FindSelection::count()
{
    m_files = 0;
    m_bytes = 0;
    m_textures = 0;
    m_deleted = 0;
    if (m_model->fileIndex()) {
        for (const auto &[top, bottom] : fileRuns())
            for (int row = top; row <= bottom; ++row) {
                // Asked before entryAt(), as a deleted file has no number in the index to look up.
                if (!m_model->hasFile(row)) {
                    ++m_deleted;
                    continue;
                }
                const EntryRecord &entry = m_model->entryAt(row).entry();
                ++m_files;
                m_bytes += entry.size;
                m_textures += isDtxTexture(entry) ? 1 : 0;
            }
    }
    emit changed();
}

std::vector<EntryRef> FindSelection::entries() const
{
    std::vector<std::uint32_t> numbers;
    for (const auto &[top, bottom] : fileRuns())
        for (int row = top; row <= bottom; ++row)
            if (m_model->hasFile(row))
                numbers.push_back(m_model->numberAt(row));
    // The rows may be sorted by any column, so the numbers are put back in order: rows showing
    // files 7, 2 and 5 give 2, 5, 7.
    std::sort(numbers.begin(), numbers.end());
    std::vector<EntryRef> found;
    found.reserve(numbers.size());
    for (const std::uint32_t number : numbers)
        found.push_back(m_model->fileIndex()->at(number));
    return found;
}

int FindSelection::shownRow() const
{
    const QModelIndex current = m_selection->currentIndex();
    // A current row that was clicked off with Ctrl no longer counts, and the first selected file
    // row stands in for it.
    if (current.isValid() && m_selection->isRowSelected(current.row(), {}))
        return current.row();
    const auto runs = fileRuns();
    return runs.empty() ? -1 : runs.front().first;
}

std::optional<EntryRef> FindSelection::shownEntry() const
{
    const int row = shownRow();
    if (row < 0 || !m_model->hasFile(row))
        return std::nullopt;
    return m_model->entryAt(row);
}

const EntryRecord *FindSelection::currentFile() const
{
    const QModelIndex current = m_selection->currentIndex();
    // The row is held against fileRowCount() before hasFile() looks it up, as a shadowed row has
    // no place among a comparison's changes.
    return m_model->fileIndex() && current.isValid() && current.row() < m_model->fileRowCount()
                   && m_model->hasFile(current.row())
               ? &m_model->entryAt(current.row()).entry()
               : nullptr;
}

QString FindSelection::statusText() const
{
    if (!m_model->hasArchives())
        return QStringLiteral("No archive is open");
    const auto &comparison = m_model->comparison();
    QString text = QStringLiteral("%1 of %2").arg(
        groupedNumber(m_model->fileRowCount()),
        comparison ? counted(static_cast<int>(comparison->rows.size()), "path", "paths")
                   : counted(m_model->scopeFileCount(), "file", "files"));
    if (const DirectoryNode *scope = m_model->scope()) {
        const std::string folder = mirroredFolder(*scope).path;
        text += QStringLiteral(" in ") + QString::fromStdString(folder.substr(0, folder.size() - 1));
    }
    if (m_model->listsShadowed())
        text += QStringLiteral("; ") + counted(m_model->shadowedRowCount(), "shadowed version", "shadowed versions");
    // Deleted rows count as selected but add no bytes: 3 files and 2 deleted ones read as 5
    // selected, with the size of the 3.
    if (m_files + m_deleted > 0)
        text += QStringLiteral("; %1 selected, %2").arg(groupedNumber(m_files + m_deleted), sizeText(m_bytes));
    return text;
}

} // namespace quarn
