/*
 * Shows in the results list how an older archive differs from the open one. start() hands both to
 * the comparer; its result comes back by signal and goes into the model with no rows chosen yet.
 * changed() then calls for show(), which filters the comparison by the query and Show Same, sorts
 * what is left and gives the model the row numbers. The comparison is read back from the model,
 * where a null one means that there is no result. The newer archive is held from start() to
 * stop(), and isOn() goes by it.
 */
#include "ui/findcompare.h"

#include "archive/archivestack.h"
#include "export/exportentry.h"
#include "find/fileindex.h"
#include "find/pathpattern.h"
#include "platform/codepage.h"
#include "ui/application.h"
#include "ui/archivecomparer.h"
#include "ui/comparewindow.h"
#include "ui/findresultsmodel.h"
#include "ui/uitext.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <tuple>

namespace quarn {

namespace {

using Change = ArchiveDiff::Change;

// The Change column's order: what a patch ships first.
int rankOf(Change change)
{
    switch (change) {
    case Change::Added: return 0;
    case Change::Changed: return 1;
    case Change::Deleted: return 2;
    case Change::Equal: return 3;
    case Change::Trouble: break;
    }
    // Trouble sorts after all the others, as would a value the switch does not name.
    return 4;
}

// Letters of either case alike, as the Name and Folder columns sort.
bool foldedLess(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: tolower() is undefined for negative values, which bytes above 127
        // become where char is signed.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

QString fileNameOf(const std::string &path)
{
    return QFileInfo(fromLocalPath(path)).fileName();
}

} // namespace

FindCompare::FindCompare(FindResultsModel *model, QWidget *window)
    : QObject(window)
    , m_model(model)
    , m_comparer(new ArchiveComparer(this))
    , m_caption(new QLabel(window))
{
    m_caption->setObjectName(QStringLiteral("CompareCaption"));
    // The text holds file names; one that looks like markup must not be rendered as rich text.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->hide();
    m_showSame = new QAction(QStringLiteral("Show Same"), this);
    m_showSame->setObjectName(QStringLiteral("ShowSameAction"));
    m_showSame->setCheckable(true);
    m_showSame->setVisible(false);
    m_stop = new QAction(QStringLiteral("Stop Comparing"), this);
    m_stop->setObjectName(QStringLiteral("StopComparingAction"));
    m_stop->setVisible(false);
    m_compare = new QAction(QStringLiteral("Compare"), this);
    m_compare->setObjectName(QStringLiteral("CompareAction"));
    m_compare->setVisible(false);
    connect(m_showSame, &QAction::toggled, this, &FindCompare::changed);
    connect(m_stop, &QAction::triggered, this, &FindCompare::stopRequested);
    connect(m_compare, &QAction::triggered, this, asCommand([this] { compareCurrent(); }));
    connect(m_comparer, &ArchiveComparer::progressed, this, &FindCompare::progressed);
    connect(m_comparer, &ArchiveComparer::failed, this, [this](const QString &message) {
        // status() shows this text ahead of anything else until start() or stop() clears it.
        m_failure = message;
        emit progressed();
    });
    connect(m_comparer, &ArchiveComparer::compared, this,
            [this](std::shared_ptr<const ArchiveComparer::Comparison> comparison) {
                // The row list is empty for now, since the rows depend on a query that is not
                // known here; show() fills it in.
                m_model->setChanges(std::move(comparison), std::make_shared<const std::vector<std::uint32_t>>());
                emit changed();
            });
}

// Defined here, where CompareWindow is a complete type, because m_window has to be able to delete
// it.
FindCompare::~FindCompare() = default;

void FindCompare::start(const QString &oldPath, std::shared_ptr<const ArchiveStack> newer,
                        std::shared_ptr<const FileIndex> index)
{
    // `newer` is moved from here, so the lines below use m_newer.
    m_newer = std::move(newer);
    m_newName = fileNameOf(m_newer->base().path());
    m_oldName = QFileInfo(oldPath).fileName();
    m_failure.clear();
    // The last result has to go first: status() takes a null comparison for one still running, and
    // show() then leaves the rows alone.
    m_model->setChanges(nullptr, nullptr);
    m_comparer->compare(oldPath, m_newer, std::move(index));
    // Both names go into one arg() call, which fills the markers in a single pass: a file name
    // that contains "%2" stays as it is.
    m_caption->setText(QStringLiteral("%1 compared with %2").arg(m_newName, m_oldName));
    m_caption->setAccessibleName(m_caption->text());
    m_caption->show();
    for (QAction *action : {m_showSame, m_stop, m_compare})
        action->setVisible(true);
    // No row of the new comparison is current yet, so Compare starts out disabled.
    updateActions(-1);
}

void FindCompare::stop()
{
    m_comparer->stop();
    // From here isOn() is false and compareCurrent() does nothing.
    m_newer.reset();
    m_failure.clear();
    m_caption->hide();
    for (QAction *action : {m_showSame, m_stop, m_compare})
        action->setVisible(false);
}

bool FindCompare::isComparing() const
{
    return m_comparer->isComparing();
}

void FindCompare::show(const QString &query)
{
    const auto &comparison = m_model->comparison();
    if (!comparison)
        return;
    // The same comparison with new row numbers: neither another query nor Show Same compares the
    // archives again.
    m_model->setChanges(comparison, std::make_shared<const std::vector<std::uint32_t>>(rowsFor(query)));
}

std::vector<std::uint32_t> FindCompare::rowsFor(const QString &query) const
{
    const auto &comparison = *m_model->comparison();
    const PathPattern pattern = PathPattern::fromQuery(query.toStdString());
    const bool same = m_showSame->isChecked();
    std::vector<std::uint32_t> rows;
    // A row number counts into both comparison.rows and comparison.paths, which run in parallel.
    for (std::uint32_t row = 0; row < comparison.rows.size(); ++row)
        if ((same || comparison.rows[row].change != Change::Equal)
            && (pattern.matchesEverything() || pattern.matches(comparison.paths[row])))
            rows.push_back(row);
    sortRows(rows);
    return rows;
}

void FindCompare::sortRows(std::vector<std::uint32_t> &rows) const
{
    const auto [column, descending] = m_model->changeOrder();
    // A negative column means no sorting: the rows keep the order rowsFor() collected them in,
    // which is the comparison's own.
    if (column < 0)
        return;
    const auto &comparison = *m_model->comparison();
    // The newer version where there is one; a row without a new file falls back to its entry in
    // the older index.
    const auto entryOf = [&](std::uint32_t row) -> const EntryRecord & {
        const IndexDiff::Row &change = comparison.rows[row];
        return change.newFile != IndexDiff::NoFile ? comparison.newIndex->entry(change.newFile)
                                                   : comparison.oldIndex->entry(change.oldFile);
    };
    const auto nameOf = [&](std::uint32_t row) {
        const std::string_view path = comparison.paths[row];
        // Without a slash rfind() gives npos, and npos + 1 wraps round to 0, so the whole path is
        // the name: "a/b.dtx" gives "b.dtx", and "b.dtx" stays "b.dtx".
        return path.substr(path.rfind('/') + 1);
    };
    const auto folderOf = [&](std::uint32_t row) {
        const std::string_view path = comparison.paths[row];
        const std::size_t slash = path.rfind('/');
        return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    };
    // Ties in the comparison's order; descending is the exact reverse.
    const auto less = [&](std::uint32_t a, std::uint32_t b) {
        switch (column) {
        case FindResultsModel::NameColumn:
            // Less in either direction means that the names differ by more than case. "A.WAV" and
            // "a.wav" are less in neither, so they go on to the row numbers at the end.
            if (foldedLess(nameOf(a), nameOf(b)) || foldedLess(nameOf(b), nameOf(a)))
                return foldedLess(nameOf(a), nameOf(b));
            break;
        case FindResultsModel::FolderColumn:
            if (foldedLess(folderOf(a), folderOf(b)) || foldedLess(folderOf(b), folderOf(a)))
                return foldedLess(folderOf(a), folderOf(b));
            // Files of one folder are ordered by name before the row numbers decide.
            if (foldedLess(nameOf(a), nameOf(b)) || foldedLess(nameOf(b), nameOf(a)))
                return foldedLess(nameOf(a), nameOf(b));
            break;
        case FindResultsModel::SizeColumn:
            if (entryOf(a).size != entryOf(b).size)
                return entryOf(a).size < entryOf(b).size;
            break;
        case FindResultsModel::TypeColumn:
            if (const auto ta = entryOf(a).tagText(), tb = entryOf(b).tagText(); ta != tb)
                return foldedLess(ta, tb);
            break;
        default:
            // Any other column sorts by the kind of change: an added file (0) comes before a
            // deleted one (2).
            if (rankOf(comparison.rows[a].change) != rankOf(comparison.rows[b].change))
                return rankOf(comparison.rows[a].change) < rankOf(comparison.rows[b].change);
            break;
        }
        // Needed for a repeatable order, as std::sort() does not keep equal rows in place.
        return a < b;
    };
    std::sort(rows.begin(), rows.end(), less);
    if (descending)
        std::reverse(rows.begin(), rows.end());
}

void FindCompare::updateActions(int currentRow)
{
    m_currentRow = currentRow;
    // The order of the tests counts: changeAt() is asked only about a row known to exist.
    // compareCurrent() relies on the Changed test, as it reads both file numbers without checking
    // for NoFile.
    m_compare->setEnabled(m_model->comparison() && currentRow >= 0 && currentRow < m_model->fileRowCount()
                          && m_model->changeAt(currentRow).change == Change::Changed);
}

void FindCompare::compareCurrent()
{
    // Worked out again, as the model's rows may have changed since this row became current.
    updateActions(m_currentRow);
    if (!m_compare->isEnabled() || !m_newer)
        return;
    const auto &comparison = *m_model->comparison();
    const IndexDiff::Row &change = m_model->changeAt(m_currentRow);
    const EntryRecord &after = comparison.newIndex->entry(change.newFile);
    const CompareWindow::Side before{comparison.older, comparison.oldIndex->entry(change.oldFile), m_oldName};
    // Made and placed on first use only, so that later comparisons reuse the window where the user
    // left it.
    if (!m_window) {
        m_window = std::make_unique<CompareWindow>();
        keepOnScreen(m_window.get());
        if (auto *window = qobject_cast<QWidget *>(parent()))
            moveBeside(m_window.get(), window);
    }
    // The entry's own archive number picks the archive it is read from out of the newer stack.
    m_window->compare(QString::fromStdString(comparison.paths[m_model->changeRowAt(m_currentRow)]), before,
                      {m_newer->sharedArchive(after.archive), after, m_newName});
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QString FindCompare::status(const QString &selection) const
{
    // Tested first: with no result in the model, the next branch would go on reporting progress
    // after a failure.
    if (!m_failure.isEmpty())
        return QStringLiteral("The comparison failed: ") + m_failure;
    if (!m_model->comparison()) {
        const ArchiveComparer::Progress progress = m_comparer->progress();
        return QStringLiteral("Comparing %1 with %2: %3 of %4 compared")
            .arg(m_newName, m_oldName, sizeText(progress.bytesCompared), sizeText(progress.bytesToCompare));
    }
    const ArchiveDiff::Counts &counts = m_model->comparison()->counts;
    QString text = selection
                   + QStringLiteral("; %1 added, %2 modified, %3 deleted, %4 same")
                         .arg(groupedNumber(counts.added), groupedNumber(counts.changed), groupedNumber(counts.deleted),
                              groupedNumber(counts.equal));
    // Mentioned only when there are such files, so the usual line ends with the four counts.
    if (counts.trouble > 0)
        text += QStringLiteral(", %1 not compared").arg(groupedNumber(counts.trouble));
    return text;
}

} // namespace quarn
