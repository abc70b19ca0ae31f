#pragma once

#include "find/entryref.h"
#include "find/fileindex.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

namespace quarn {

class ThumbnailCache;

// The rows of the Find window: each a file of the flat index, by its
// number, so a million rows cost four bytes each and never a copy of a
// record. Sorting is asked of whoever runs the finds (sortRequested), as a
// sorted find of a million files is no work for the window's thread.
class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, FolderColumn, SizeColumn, TypeColumn, ColumnCount };
    // A DTX texture's thumbnail (a QImage, null until it is made); other
    // files have none.
    static constexpr int ThumbnailRole = Qt::UserRole + 1;

    explicit FindResultsModel(ThumbnailCache *thumbnails, QObject *parent = nullptr);

    // Replaces every row in one reset.
    void setResults(std::shared_ptr<const FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers);
    const FileIndex *fileIndex() const { return m_index.get(); }
    EntryRef entryAt(int row) const { return m_index->at(numberAt(row)); }
    std::uint32_t numberAt(int row) const { return (*m_numbers)[static_cast<std::size_t>(row)]; }

    // Makes what is dragged out of the rows: set by the window.
    using DragSource = std::function<QMimeData *(const std::vector<EntryRef> &entries)>;
    void setDragSource(DragSource source) { m_dragSource = std::move(source); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    // A header click: the rows are wanted in this order.
    void sortRequested(quarn::FileIndex::Order order);

private:
    void thumbnailReady(std::uint32_t number);

    std::shared_ptr<const FileIndex> m_index;
    std::shared_ptr<const std::vector<std::uint32_t>> m_numbers; // shared with the worker, for its next find
    ThumbnailCache *m_thumbnails;
    mutable QHash<std::uint32_t, int> m_awaited; // rows whose thumbnails are being made
    DragSource m_dragSource;
};

} // namespace quarn
