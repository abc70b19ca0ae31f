/*
 * Feeds one directory's entries to a table view, reading each cell straight from the shared entry
 * list. setArchives() drops the rows and sets the names and shadow index that columnCount() and
 * data() go by, so setEntries() has to follow it. For icons and tooltips data() asks the shadow
 * index which archives a file replaces, and rowIcon() picks the plain or the marked picture. A
 * drag is handed to a callback set from outside.
 */
#include "ui/filelistmodel.h"

#include "archive/shadowindex.h"
#include "platform/codepage.h"
#include "ui/uitext.h"

#include <QPainter>
#include <QPainterPath>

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

void FileListModel::setEntries(std::shared_ptr<const EntryList> entries, std::string folderKey)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_folderKey = std::move(folderKey);
    endResetModel();
}

void FileListModel::setArchives(QStringList names, std::shared_ptr<const ShadowIndex> shadows)
{
    beginResetModel();
    // The old rows go too: their archive numbers count into the names being replaced here.
    m_entries.reset();
    m_archiveNames = std::move(names);
    m_shadows = std::move(shadows);
    endResetModel();
}

QIcon FileListModel::rowIcon(const EntryRecord &record, bool replaces) const
{
    const Icon picture = iconFor(record);
    if (!replaces)
        return icon(picture);
    // The first request for a picture adds a null icon here; it is painted once and then shared by
    // the later rows of that type.
    QIcon &marked = m_replacingIcons[static_cast<int>(picture)];
    if (marked.isNull()) {
        // The type's picture with a small arrow over its lower left corner.
        QPixmap pixmap = icon(picture).pixmap(16, 16);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The arrow points right: a shaft from y 10 to y 14, then a head whose tip is at (10, 12).
        QPainterPath arrow;
        arrow.moveTo(0, 10);
        arrow.lineTo(5, 10);
        arrow.lineTo(5, 7);
        arrow.lineTo(10, 12);
        arrow.lineTo(5, 17);
        arrow.lineTo(5, 14);
        arrow.lineTo(0, 14);
        arrow.closeSubpath();
        painter.fillPath(arrow, QColor(0x1C, 0x8C, 0x2C));
        painter.setPen(Qt::white);
        painter.drawPath(arrow);
        // Ended before the icon takes the pixmap, so that nothing is still painting on it.
        painter.end();
        marked = QIcon(pixmap);
    }
    return marked;
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_entries ? 0 : m_entries->count();
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    // With one archive name or none there are 2 columns; from two names on there are 3, the last
    // being ArchiveColumn.
    return parent.isValid() ? 0 : m_archiveNames.size() > 1 ? 3 : 2;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_entries || index.row() >= m_entries->count())
        return {};
    const EntryRecord &record = (*m_entries)[index.row()];
    // Looked up for just the two roles that use it, as a view calls data() for many roles of each
    // cell. Null stands for a file that replaces nothing, and also for a directory or a missing
    // index.
    const std::vector<std::uint8_t> *replaced =
        m_shadows && (role == Qt::DecorationRole || role == Qt::ToolTipRole) && record.isFile()
            ? m_shadows->replaced(m_folderKey, record)
            : nullptr;
    if (index.column() == NameColumn) {
        if (role == Qt::DisplayRole)
            return entryCaption(record);
        if (role == Qt::DecorationRole)
            return rowIcon(record, replaced != nullptr);
        if (role == Qt::ToolTipRole && replaced) {
            QStringList names;
            // Each number is a position in the load order; value() gives an empty name for one out
            // of range.
            for (const std::uint8_t archive : *replaced)
                names << m_archiveNames.value(archive);
            return (replaced->size() == 1 ? QStringLiteral("Replaces the version in %1")
                                          : QStringLiteral("Replaces the versions in %1"))
                .arg(names.join(QStringLiteral(", ")));
        }
    } else if (index.column() == ArchiveColumn) {
        if (role == Qt::DisplayRole)
            return m_archiveNames.value(record.archive);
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
        return section == NameColumn   ? QStringLiteral("Name")
               : section == SizeColumn ? QStringLiteral("Size")
                                       : QStringLiteral("Archive");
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
    // Without a valid index or a drag source the view gets null and starts no drag.
    return nullptr;
}

Qt::DropActions FileListModel::supportedDragActions() const
{
    // Copy alone: were a move offered, the view would try to remove the row after the drop.
    return Qt::CopyAction;
}

} // namespace quarn
