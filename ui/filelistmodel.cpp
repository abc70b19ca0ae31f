#include "ui/filelistmodel.h"

#include "platform/codepage.h"

namespace quarn {

int FileListModel::imageIndexFor(const EntryRecord &record)
{
    // Whole tags, case-sensitive: "dtx" is just another page of text.
    const std::string_view tag = record.TypeTag.view();
    if (tag == "DTX")
        return 6;
    if (tag == "WAV")
        return 8;
    if (tag == "ABC")
        return 10;
    if (tag == "DAT")
        return 12;
    return PageImage;
}

QString FileListModel::captionOf(const EntryRecord &record)
{
    std::string caption(record.Name.view());
    if (!record.TypeTag.empty()) {
        caption += '.';
        caption += record.TypeTag.view();
    }
    return QString::fromStdString(cp1252ToUtf8(caption));
}

FileListModel::FileListModel(const QList<QIcon> &images, QObject *parent)
    : QAbstractTableModel(parent)
    , m_images(images)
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
            return captionOf(record);
        if (role == Qt::DecorationRole)
            return m_images.value(imageIndexFor(record));
    } else if (index.column() == SizeColumn) {
        if (role == Qt::DisplayRole)
            return QString::number(record.Size);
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
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace quarn
