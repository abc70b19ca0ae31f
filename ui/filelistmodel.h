#pragma once

#include "archive/entryrecord.h"
#include "ui/icons.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace quarn {

class ShadowIndex;

// The rows of the file list: row i is entry i of one directory's entry list.
// The model shares ownership of that list, so its rows stay valid after the
// tree they came from has been replaced by another archive's.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, ArchiveColumn };

    // The picture of a row, by its whole, case-sensitive type tag.
    static Icon iconFor(const EntryRecord &record);

    explicit FileListModel(QObject *parent = nullptr);

    // Replaces every row in one reset; an empty pointer leaves no rows.
    // Of archives in load order, `folderKey` is the entries' folder's key in
    // the shadow index (see setArchives()).
    void setEntries(std::shared_ptr<const EntryList> entries, std::string folderKey = {});
    // The names of archives in load order that the entries come from: with
    // more than one, a third column names each row's, and a file that
    // replaces earlier versions (as `shadows` tells) shows an arrow on its
    // icon and says whose in its tooltip.
    void setArchives(QStringList names, std::shared_ptr<const ShadowIndex> shadows);
    const EntryList *entries() const { return m_entries.get(); }

    // Makes what is dragged out of a row: set by the window.
    using DragSource = std::function<QMimeData *(int row)>;
    void setDragSource(DragSource source) { m_dragSource = std::move(source); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QIcon rowIcon(const EntryRecord &record, bool replaces) const;

    std::shared_ptr<const EntryList> m_entries;
    std::string m_folderKey;
    QStringList m_archiveNames;
    std::shared_ptr<const ShadowIndex> m_shadows;
    mutable QHash<int, QIcon> m_replacingIcons; // by Icon
    DragSource m_dragSource;
};

} // namespace quarn
