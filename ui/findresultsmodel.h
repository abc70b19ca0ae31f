#pragma once

#include "archive/entryref.h"
#include "find/fileindex.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace quarn {

class ArchiveStack;
struct ShadowedEntry;
class ThumbnailCache;

// The rows of the Find window: each a file of the flat index, by its
// number, so a million rows cost four bytes each and never a copy of a
// record; after them, when asked for, the shadowed versions of a stack's
// files, greyed, which are in no tree and so never ripped or dragged, nor
// selectable. Sorting is asked of whoever runs the finds (sortRequested), as a
// sorted find of a million files is no work for the window's thread.
class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The columns of one archive; several add ArchiveColumn after them.
    enum Column { NameColumn, FolderColumn, SizeColumn, TypeColumn, ColumnCount };
    static constexpr int ArchiveColumn = ColumnCount;
    // A DTX texture's thumbnail (a QImage, null until it is made); other
    // files have none.
    static constexpr int ThumbnailRole = Qt::UserRole + 1;

    explicit FindResultsModel(ThumbnailCache *thumbnails, QObject *parent = nullptr);

    // The stack the rows come from (null: none), which names their
    // archives. Empties the rows.
    void setArchives(std::shared_ptr<const ArchiveStack> archives);
    bool hasArchives() const { return m_archives != nullptr; }
    // Replaces every row in one reset: the files found in `scope` and below
    // it (null: the whole archive), then the shadowed versions (numbers
    // into the stack's shadowed(); null: none were asked for).
    void setResults(std::shared_ptr<const FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                    std::shared_ptr<const std::vector<std::uint32_t>> shadowed = nullptr,
                    const DirectoryNode *scope = nullptr);
    const FileIndex *fileIndex() const { return m_index.get(); }
    const DirectoryNode *scope() const { return m_scope; }
    // The files of the scope, found or not.
    int scopeFileCount() const { return m_index ? m_index->fileCount(m_scope) : 0; }
    // The rows before the shadowed versions: those of files in the tree.
    int fileRowCount() const { return m_numbers ? static_cast<int>(m_numbers->size()) : 0; }
    // Whether the shadowed versions were asked for, found or not.
    bool listsShadowed() const { return m_shadowed != nullptr; }
    int shadowedRowCount() const { return m_shadowed ? static_cast<int>(m_shadowed->size()) : 0; }
    EntryRef entryAt(int row) const { return m_index->at(numberAt(row)); }
    std::uint32_t numberAt(int row) const { return (*m_numbers)[static_cast<std::size_t>(row)]; }
    // The version a row after fileRowCount() stands for.
    const ShadowedEntry &shadowedAt(int row) const;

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
    QVariant shadowedData(int row, int column, int role) const;

    std::shared_ptr<const ArchiveStack> m_archives;
    QStringList m_archiveNames; // file names, in load order
    std::shared_ptr<const FileIndex> m_index;
    std::shared_ptr<const std::vector<std::uint32_t>> m_numbers; // shared with the worker, for its next find
    std::shared_ptr<const std::vector<std::uint32_t>> m_shadowed;
    const DirectoryNode *m_scope = nullptr;
    ThumbnailCache *m_thumbnails;
    mutable QHash<std::uint32_t, int> m_awaited; // rows whose thumbnails are being made
    DragSource m_dragSource;
};

} // namespace quarn
