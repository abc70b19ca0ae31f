#include "ui/filelistmodel.h"

#include "ui/uitext.h"

#include "platform/codepage.h"

namespace quarn {

Icon FileListModel::iconFor(const EntryRecord &record)
{
    // Whole tags, case-sensitive: "dtx" is just another page of text.
    const std::string_view tag = record.typeTag.view();
    if (tag == "DTX")
        return Icon::Figure;
    if (tag == "WAV")
        return Icon::Speaker;
    if (tag == "ABC")
        return Icon::Ambulance;
    if (tag == "DAT")
        return Icon::Globe;
    return Icon::Page;
}

FileListModel::FileListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void FileListModel::setEntries(std::shared_ptr<const EntryList> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_entries ? 0 : m_entries->count();
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_entries || index.row() >= m_entries->count())
        return {};
    const EntryRecord &record = (*m_entries)[index.row()];
    if (index.column() == NameColumn) {
        if (role == Qt::DisplayRole)
            return entryCaption(record);
        if (role == Qt::DecorationRole)
            return icon(iconFor(record));
    } else if (index.column() == SizeColumn) {
        if (role == Qt::DisplayRole)
            return QString::number(record.size);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == NameColumn ? QStringLiteral("Name") : QStringLiteral("Size");
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled
                           : Qt::NoItemFlags;
}

QStringList FileListModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *FileListModel::mimeData(const QModelIndexList &indexes) const
{
    // One row is selected at a time; any of its columns stands for it.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && m_dragSource)
            return m_dragSource(index.row());
    return nullptr;
}

Qt::DropActions FileListModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

} // namespace quarn
