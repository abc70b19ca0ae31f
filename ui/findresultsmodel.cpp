#include "ui/findresultsmodel.h"

#include "export/exportentry.h"
#include "platform/codepage.h"
#include "preview/textureimage.h"
#include "ui/filelistmodel.h"
#include "ui/thumbnailcache.h"

#include <QMimeData>

#include <set>

namespace quarn {

namespace {

// Rows awaiting thumbnails are those on show; more than this is a list
// scrolled through, whose early rows no longer matter.
constexpr int MostAwaited = 4096;

} // namespace

FindResultsModel::FindResultsModel(ThumbnailCache *thumbnails, QObject *parent)
    : QAbstractTableModel(parent)
    , m_thumbnails(thumbnails)
{
    connect(m_thumbnails, &ThumbnailCache::ready, this, &FindResultsModel::thumbnailReady);
}

void FindResultsModel::setResults(std::shared_ptr<const FileIndex> index,
                                  std::shared_ptr<const std::vector<std::uint32_t>> numbers)
{
    beginResetModel();
    m_index = std::move(index);
    m_numbers = std::move(numbers);
    m_awaited.clear();
    endResetModel();
}

int FindResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_numbers ? 0 : static_cast<int>(m_numbers->size());
}

int FindResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::uint32_t number = numberAt(index.row());
    const EntryRecord &entry = m_index->entry(number);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return QString::fromStdString(ripFileName(entry));
        case FolderColumn: {
            const std::string folder = m_index->folderOf(number);
            return folder.empty() ? QStringLiteral("/") : QString::fromStdString(folder.substr(0, folder.size() - 1));
        }
        case SizeColumn: return QString::number(entry.size);
        case TypeColumn: {
            const std::string_view tag = entry.typeTag.view();
            return QString::fromStdString(cp1252ToUtf8(tag.substr(0, tag.find('\0'))));
        }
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
        if (index.column() == NameColumn && isDtxTexture(entry)) {
            const QImage image = m_thumbnails->thumbnail(number, entry);
            if (image.isNull()) {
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
    if (it == m_awaited.cend())
        return;
    const int row = it.value();
    m_awaited.erase(it);
    if (row < rowCount() && numberAt(row) == number)
        emit dataChanged(index(row, NameColumn), index(row, NameColumn), {ThumbnailRole});
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (section) {
        case NameColumn: return QStringLiteral("Name");
        case FolderColumn: return QStringLiteral("Folder");
        case SizeColumn: return QStringLiteral("Size");
        case TypeColumn: return QStringLiteral("Type");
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
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled
                           : Qt::NoItemFlags;
}

void FindResultsModel::sort(int column, Qt::SortOrder order)
{
    using Key = FileIndex::SortKey;
    static constexpr Key Keys[] = {Key::Name, Key::Folder, Key::Size, Key::Type};
    const Key key = column >= 0 && column < ColumnCount ? Keys[column] : Key::Archive;
    emit sortRequested({key, order == Qt::DescendingOrder});
}

QStringList FindResultsModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *FindResultsModel::mimeData(const QModelIndexList &indexes) const
{
    if (!m_dragSource || !m_index)
        return nullptr;
    // A row is dragged once, whichever of its columns are given.
    std::set<int> rows;
    for (const QModelIndex &index : indexes)
        if (index.isValid())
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
