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

#include <set>

namespace quarn {

namespace {

// Rows awaiting thumbnails are those on show; more than this is a list
// scrolled through, whose early rows no longer matter.
constexpr int MostAwaited = 4096;

// A folder path in UTF-8 ("textures/walls/") as the Folder column shows it.
QString folderText(const std::string &folder)
{
    return folder.empty() ? QStringLiteral("/") : QString::fromStdString(folder.substr(0, folder.size() - 1));
}

QString typeText(const EntryRecord &entry)
{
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
    for (int i = 0; m_archives && i < m_archives->count(); ++i)
        m_archiveNames << QFileInfo(fromLocalPath(m_archives->archive(i).path())).fileName();
    m_index.reset();
    m_numbers.reset();
    m_shadowed.reset();
    m_scope = nullptr;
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
    m_shadowed = m_archives ? std::move(shadowed) : nullptr;
    m_scope = m_index ? scope : nullptr;
    m_awaited.clear();
    endResetModel();
}

int FindResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fileRowCount() + shadowedRowCount();
}

int FindResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_archiveNames.size() > 1 ? ColumnCount + 1 : ColumnCount;
}

const ShadowedEntry &FindResultsModel::shadowedAt(int row) const
{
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
        case ArchiveColumn: return QStringLiteral("shadowed by ") + m_archiveNames.value(version.by);
        }
        break;
    case Qt::ToolTipRole:
        if (column == ArchiveColumn)
            return QStringLiteral("In %1, replaced by %2").arg(m_archiveNames.value(entry.archive), m_archiveNames.value(version.by));
        break;
    case Qt::ForegroundRole:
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
    if (index.row() >= fileRowCount())
        return shadowedData(index.row(), index.column(), role);
    const std::uint32_t number = numberAt(index.row());
    const EntryRecord &entry = m_index->entry(number);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return QString::fromStdString(ripFileName(entry));
        case FolderColumn: return folderText(m_index->folderOf(number));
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
    if (row < fileRowCount() && numberAt(row) == number)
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
    if (index.row() >= fileRowCount())
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
}

void FindResultsModel::sort(int column, Qt::SortOrder order)
{
    using Key = FileIndex::SortKey;
    static constexpr Key Keys[] = {Key::Name, Key::Folder, Key::Size, Key::Type, Key::Source};
    const Key key = column >= 0 && column < columnCount() ? Keys[column] : Key::Archive;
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
        if (index.isValid() && index.row() < fileRowCount())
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
