/*
 * Shows files as table rows in one of three modes: plain results from setResults(), a content
 * search from setSearched() with rows added by addMatches(), or a comparison from setChanges().
 * Each of these calls clears what the other modes hold within one model reset, and m_matches and
 * m_changes tell which mode is on. Files come first and shadowed versions after them; extra
 * columns follow the base ones. Matches are sorted here by their own columns, while other orders
 * are asked for by signal. Thumbnails come later and refresh their row by way of m_awaited.
 */
#include "ui/findresultsmodel.h"

#include "archive/archivestack.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "preview/textureimage.h"
#include "ui/filelistmodel.h"
#include "ui/thumbnailcache.h"
#include "ui/uitext.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>

#include <algorithm>
#include <set>
#include <tuple>

namespace quarn {

namespace {

// Rows awaiting thumbnails are those on show; more than this is a list
// scrolled through, whose early rows no longer matter.
constexpr int MostAwaited = 4096;

// A folder path in UTF-8 ("textures/walls/") as the Folder column shows it.
QString folderText(const std::string &folder)
{
    // Drops the slash at the end: "textures/walls/" is shown as "textures/walls". The root's path
    // is empty and would leave a blank cell.
    return folder.empty() ? QStringLiteral("/") : QString::fromStdString(folder.substr(0, folder.size() - 1));
}

QString typeText(const EntryRecord &entry)
{
    // fromStdString() expects UTF-8, so the tag's code page 1252 bytes are converted first.
    return QString::fromStdString(cp1252ToUtf8(entry.tagText()));
}

} // namespace

FindResultsModel::FindResultsModel(ThumbnailCache *thumbnails, QObject *parent)
    : QAbstractTableModel(parent)
    , m_thumbnails(thumbnails)
{
    connect(m_thumbnails, &ThumbnailCache::ready, this, &FindResultsModel::thumbnailReady);
}

void FindResultsModel::setArchives(std::shared_ptr<const ArchiveStack> archives)
{
    beginResetModel();
    m_archives = std::move(archives);
    m_archiveNames.clear();
    // Kept in the stack's order, so that an entry's archive number is the place of its name here.
    // A null stack leaves the list empty.
    for (int i = 0; m_archives && i < m_archives->count(); ++i)
        m_archiveNames << QFileInfo(fromLocalPath(m_archives->archive(i).path())).fileName();
    m_index.reset();
    m_numbers.reset();
    m_shadowed.reset();
    // A plain pointer that keeps nothing alive, so it goes together with the index and the
    // archives.
    m_scope = nullptr;
    m_matches.reset();
    m_comparison.reset();
    m_changes.reset();
    m_awaited.clear();
    endResetModel();
}

void FindResultsModel::setResults(std::shared_ptr<const FileIndex> index,
                                  std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                                  std::shared_ptr<const std::vector<std::uint32_t>> shadowed,
                                  const DirectoryNode *scope)
{
    beginResetModel();
    m_index = std::move(index);
    m_numbers = std::move(numbers);
    // shadowedAt() looks these numbers up in m_archives, so without archives there must be no
    // shadowed rows.
    m_shadowed = m_archives ? std::move(shadowed) : nullptr;
    m_scope = m_index ? scope : nullptr;
    m_matches.reset();
    m_comparison.reset();
    m_changes.reset();
    m_awaited.clear();
    endResetModel();
}

void FindResultsModel::setChanges(std::shared_ptr<const ArchiveComparer::Comparison> comparison,
                                  std::shared_ptr<const std::vector<std::uint32_t>> rows)
{
    beginResetModel();
    // Set before `comparison` is moved from below. From here on m_index stands for both arguments:
    // if either is null, all three members are null and no row is left.
    m_index = comparison && rows ? comparison->newIndex : nullptr;
    m_comparison = m_index ? std::move(comparison) : nullptr;
    m_changes = m_index ? std::move(rows) : nullptr;
    m_numbers.reset();
    m_shadowed.reset();
    m_scope = nullptr;
    m_matches.reset();
    m_awaited.clear();
    endResetModel();
}

QString FindResultsModel::changeText(ArchiveDiff::Change change)
{
    using Change = ArchiveDiff::Change;
    switch (change) {
    case Change::Added: return QStringLiteral("Added");
    case Change::Deleted: return QStringLiteral("Deleted");
    case Change::Changed: return QStringLiteral("Modified");
    case Change::Equal: return QStringLiteral("Same");
    case Change::Trouble: break;
    }
    return QStringLiteral("Not compared");
}

QVariant FindResultsModel::changeData(int row, int role) const
{
    const IndexDiff::Row &change = changeAt(row);
    switch (role) {
    case Qt::DisplayRole: return changeText(change.change);
    case Qt::ToolTipRole: {
        // What went wrong with a file comes before its sizes. The key is changeRowAt(row), the
        // row's number in the comparison, not its place on show.
        const auto trouble = m_comparison->troubles.find(changeRowAt(row));
        if (trouble != m_comparison->troubles.end())
            return QString::fromStdString(trouble->second);
        // An added or deleted file has one side only, so there are no two sizes to tell. Each
        // number is looked up in the index of its own side.
        if (change.oldFile != IndexDiff::NoFile && change.newFile != IndexDiff::NoFile)
            return QStringLiteral("%1 bytes before, %2 now")
                .arg(groupedNumber(m_comparison->oldIndex->entry(change.oldFile).size),
                     groupedNumber(m_index->entry(change.newFile).size));
        break;
    }
    }
    return {};
}

void FindResultsModel::setSearched(std::shared_ptr<const FileIndex> index,
                                   std::shared_ptr<const std::vector<std::uint32_t>> numbers, const DirectoryNode *scope)
{
    beginResetModel();
    m_index = std::move(index);
    m_numbers = std::move(numbers);
    m_shadowed.reset();
    m_scope = m_index ? scope : nullptr;
    // An empty list is not the same as none: it marks a content search that has found nothing yet,
    // brings up the two match columns and lets addMatches() take rows.
    m_matches.emplace();
    m_comparison.reset();
    m_changes.reset();
    m_awaited.clear();
    endResetModel();
}

bool FindResultsModel::shownBefore(const ContentFinder::Match &a, const ContentFinder::Match &b) const
{
    // The rank settles ties, and under MatchOrder::Asked, where `by` is 0 throughout, it is the
    // whole order. By count, (3, rank 7) comes before (3, rank 9), and both before (5, rank 1).
    // Descending swaps the whole keys, ranks included: (5, rank 1), (3, rank 9), (3, rank 7).
    const auto key = [this](const ContentFinder::Match &m) {
        const std::int64_t by = m_matchOrder == MatchOrder::Count ? m.count : m_matchOrder == MatchOrder::First ? m.first : 0;
        return std::make_tuple(by, m.rank);
    };
    return m_matchesDescending ? key(b) < key(a) : key(a) < key(b);
}

void FindResultsModel::addMatches(const std::vector<ContentFinder::Match> &matches)
{
    // Matches that arrive once the model shows something else are dropped. An empty batch has no
    // front() and no rows to announce.
    if (!m_matches || matches.empty())
        return;
    std::vector<ContentFinder::Match> sorted = matches;
    // Once the batch is sorted, comparing its first match with the last row tells whether all of
    // it goes after the rows there are.
    std::sort(sorted.begin(), sorted.end(),
              [this](const ContentFinder::Match &a, const ContentFinder::Match &b) { return shownBefore(a, b); });
    std::vector<ContentFinder::Match> &rows = *m_matches;
    // In the archive's order, as a search reads, they mostly go after the rest: in one insertion.
    if (rows.empty() || shownBefore(rows.back(), sorted.front())) {
        const int first = static_cast<int>(rows.size());
        // Both ends are inclusive: 3 matches after 10 rows are rows 10 to 12.
        beginInsertRows({}, first, first + static_cast<int>(sorted.size()) - 1);
        rows.insert(rows.end(), sorted.begin(), sorted.end());
        endInsertRows();
        return;
    }
    for (const ContentFinder::Match &match : sorted) {
        // Searched anew for each match, as the insertion before has moved the rows and made old
        // iterators invalid. Since the places can be far apart, each row is announced by itself.
        const auto at = std::upper_bound(rows.begin(), rows.end(), match, [this](const auto &a, const auto &b) {
            return shownBefore(a, b);
        });
        const int row = static_cast<int>(at - rows.begin());
        beginInsertRows({}, row, row);
        rows.insert(at, match);
        endInsertRows();
    }
}

void FindResultsModel::sortMatches(MatchOrder order, bool descending)
{
    // Stored before the check and not cleared by setSearched(), so a later search adds its matches
    // in this order too.
    m_matchOrder = order;
    m_matchesDescending = descending;
    if (!m_matches)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Views keep their selection and current item in persistent indexes. Their ranks are noted
    // before the sort, since a row number no longer tells which file it was afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> ranks;
    for (const QModelIndex &index : before)
        ranks.push_back((*m_matches)[static_cast<std::size_t>(index.row())].rank);
    std::stable_sort(m_matches->begin(), m_matches->end(),
                     [this](const auto &a, const auto &b) { return shownBefore(a, b); });
    // Ranks serve as places in this table, so each must be below m_numbers->size() and belong to
    // one row; a rank without a match stays -1. Rows of ranks 4, 0, 2 sorted to 0, 2, 4 give
    // rowOfRank[4] = 2, so an index on row 0 moves to row 2.
    std::vector<int> rowOfRank(m_numbers->size(), -1);
    for (std::size_t row = 0; row < m_matches->size(); ++row)
        rowOfRank[(*m_matches)[row].rank] = static_cast<int>(row);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOfRank[ranks[static_cast<std::size_t>(i)]], before[i].column());
    changePersistentIndexList(before, after);
    // The rows noted are those of the old order. Views that repaint after layoutChanged() ask for
    // the thumbnails again.
    m_awaited.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::int64_t FindResultsModel::firstMatchAt(int row) const
{
    // -1 stands for no match to tell: no content search, or a row outside the files, such as a
    // shadowed version.
    return m_matches && row >= 0 && row < fileRowCount() ? (*m_matches)[static_cast<std::size_t>(row)].first : -1;
}

int FindResultsModel::baseColumnCount() const
{
    // With a single archive the Archive column would say the same in every row. It is the last of
    // the base columns, so leaving it out moves only the match and change columns.
    return m_archiveNames.size() > 1 ? ColumnCount + 1 : ColumnCount;
}

QVariant FindResultsModel::matchData(int row, int column, int role) const
{
    const ContentFinder::Match &match = (*m_matches)[static_cast<std::size_t>(row)];
    switch (role) {
    case Qt::DisplayRole: return QString::number(column == matchesColumn() ? match.count : match.first);
    case Qt::ToolTipRole:
        // An offset of 4096 is told as 0x1000, with the decimal number after it.
        if (column == firstMatchColumn())
            return QStringLiteral("At 0x%1 (%2) in the file").arg(QString::number(match.first, 16), groupedNumber(match.first));
        break;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

int FindResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fileRowCount() + shadowedRowCount();
}

int FindResultsModel::columnCount(const QModelIndex &parent) const
{
    // The match and change columns do not occur together, as whichever call sets one clears the
    // other.
    return parent.isValid() ? 0 : baseColumnCount() + (m_matches ? 2 : 0) + (m_changes ? 1 : 0);
}

const ShadowedEntry &FindResultsModel::shadowedAt(int row) const
{
    // Two steps: the row, counted from the end of the files, picks a number in m_shadowed, and
    // that picks the version in the stack. With 10 files, row 12 is element 2. The row must not be
    // that of a file.
    return m_archives->shadowed()[(*m_shadowed)[static_cast<std::size_t>(row - fileRowCount())]];
}

QVariant FindResultsModel::shadowedData(int row, int column, int role) const
{
    const ShadowedEntry &version = shadowedAt(row);
    const EntryRecord &entry = version.entry;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case NameColumn: return QString::fromStdString(ripFileName(entry));
        case FolderColumn: return folderText(cp1252ToUtf8(m_archives->shadowedFolder(version)));
        case SizeColumn: return QString::number(entry.size);
        case TypeColumn: return typeText(entry);
        // value() gives an empty string for a number outside the list, where at() would assert.
        case ArchiveColumn: return QStringLiteral("shadowed by ") + m_archiveNames.value(version.by);
        }
        break;
    case Qt::ToolTipRole:
        if (column == ArchiveColumn)
            return QStringLiteral("In %1, replaced by %2").arg(m_archiveNames.value(entry.archive), m_archiveNames.value(version.by));
        break;
    case Qt::ForegroundRole:
        // Greyed to go with flags(), which lets these rows be neither selected nor dragged.
        return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    case Qt::DecorationRole:
        if (column == NameColumn)
            return icon(FileListModel::iconFor(entry));
        break;
    case Qt::TextAlignmentRole:
        if (column == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return {};
}

QVariant FindResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Has to come first: the lookups below take the row as that of a file, and shadowed rows lie
    // past those.
    if (index.row() >= fileRowCount())
        return shadowedData(index.row(), index.column(), role);
    if (m_matches && index.column() >= baseColumnCount())
        return matchData(index.row(), index.column(), role);
    if (m_changes && index.column() == changeColumn())
        return changeData(index.row(), role);
    // A file deleted from the archives on show is the older archive's.
    const bool shown = hasFile(index.row());
    // Files are numbered within their index, so index and number are chosen together: an oldFile
    // looked up in m_index would name some other file.
    const FileIndex &files = shown ? *m_index : *m_comparison->oldIndex;
    const std::uint32_t number = shown ? numberAt(index.row()) : changeAt(index.row()).oldFile;
    const EntryRecord &entry = files.entry(number);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return QString::fromStdString(ripFileName(entry));
        case FolderColumn: return folderText(files.folderOf(number));
        case SizeColumn: return QString::number(entry.size);
        case TypeColumn: return typeText(entry);
        case ArchiveColumn: return m_archiveNames.value(entry.archive);
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return icon(FileListModel::iconFor(entry));
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case ThumbnailRole:
        // Only for files of m_index, as the number is all thumbnailReady() gets back and it is
        // compared with numberAt().
        if (index.column() == NameColumn && shown && isDtxTexture(entry)) {
            const QImage image = m_thumbnails->thumbnail(number, entry);
            if (image.isNull()) {
                // A row forgotten here gets no dataChanged() when its thumbnail comes, but asks
                // for it again when next painted.
                if (m_awaited.size() > MostAwaited)
                    m_awaited.clear();
                m_awaited.insert(number, index.row());
            }
            return image;
        }
        break;
    }
    return {};
}

void FindResultsModel::thumbnailReady(std::uint32_t number)
{
    const auto it = m_awaited.constFind(number);
    // Not every number is awaited: a reset, a sort or the limit in data() may have cleared it.
    if (it == m_awaited.cend())
        return;
    // Read before erase(), which makes the iterator invalid.
    const int row = it.value();
    m_awaited.erase(it);
    // The row is that of the time of asking. Matches inserted above may have put another file
    // there, so the number is checked before the row is reported as changed.
    if (row < fileRowCount() && numberAt(row) == number)
        emit dataChanged(index(row, NameColumn), index(row, NameColumn), {ThumbnailRole});
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (m_matches && section >= baseColumnCount()) {
        switch (role) {
        case Qt::DisplayRole: return section == matchesColumn() ? QStringLiteral("Matches") : QStringLiteral("First at");
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        // A first click on Matches puts the files with the most on top; on First at, the lowest
        // offset.
        case Qt::InitialSortOrderRole: return section == matchesColumn() ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
        return {};
    }
    if (m_changes && section == changeColumn())
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("Change")) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (section) {
        case NameColumn: return QStringLiteral("Name");
        case FolderColumn: return QStringLiteral("Folder");
        case SizeColumn: return QStringLiteral("Size");
        case TypeColumn: return QStringLiteral("Type");
        case ArchiveColumn: return QStringLiteral("Archive");
        }
        break;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((section == SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::InitialSortOrderRole:
        return Qt::AscendingOrder;
    }
    return {};
}

Qt::ItemFlags FindResultsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Enabled only, so a selection made through a view holds no shadowed versions.
    if (index.row() >= fileRowCount())
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // A deleted file can be selected but not dragged, in keeping with mimeData(), which skips rows
    // without a file in the archives on show.
    if (!hasFile(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

void FindResultsModel::sort(int column, Qt::SortOrder order)
{
    if (m_changes) {
        // The rows stay as they are here; the order is only noted and signalled. A column out of
        // range is kept as -1, for no column.
        m_changeOrder = {column >= 0 && column < columnCount() ? column : -1, order == Qt::DescendingOrder};
        emit changeOrderChanged();
        return;
    }
    if (m_matches && column >= baseColumnCount()) {
        sortMatches(column == matchesColumn() ? MatchOrder::Count : MatchOrder::First, order == Qt::DescendingOrder);
        return;
    }
    // Matches go back to the order of their ranks. The direction travels in the request below, so
    // it must be false here: a descending order would otherwise be turned round a second time.
    m_matchOrder = MatchOrder::Asked;
    m_matchesDescending = false;
    using Key = FileIndex::SortKey;
    // Indexed by column, so the keys must stand in the order of the columns, Archive included even
    // while it is hidden.
    static constexpr Key Keys[] = {Key::Name, Key::Folder, Key::Size, Key::Type, Key::Source};
    // Views pass -1 for no sort column; that, like a column out of range, asks for Key::Archive.
    const Key key = column >= 0 && column < baseColumnCount() ? Keys[column] : Key::Archive;
    emit sortRequested({key, order == Qt::DescendingOrder});
}

QStringList FindResultsModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *FindResultsModel::mimeData(const QModelIndexList &indexes) const
{
    // A null result makes the view start no drag.
    if (!m_dragSource || !m_index)
        return nullptr;
    // A row is dragged once, whichever of its columns are given.
    std::set<int> rows;
    // The set also puts the rows in ascending order, so the entries are handed over as shown, not
    // as they were selected.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && index.row() < fileRowCount() && hasFile(index.row()))
            rows.insert(index.row());
    std::vector<EntryRef> entries;
    for (const int row : rows)
        entries.push_back(entryAt(row));
    return entries.empty() ? nullptr : m_dragSource(entries);
}

Qt::DropActions FindResultsModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

} // namespace quarn
