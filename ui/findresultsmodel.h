#pragma once

#include "archive/entryref.h"
#include "find/fileindex.h"
#include "ui/archivecomparer.h"
#include "ui/contentfinder.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
// A content find (Containing:) lists those of the files found that hold
// its pattern, added as they are found, each in its place, with the
// Matches and First at columns after the others; those two sort here.
// Compare With... lists the paths of two archives instead, each with its
// Change: those of the archives on show by their numbers, those deleted
// from them by the older archive's; a header click asks for them in
// another order (changeOrderChanged).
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
    const std::shared_ptr<const ArchiveStack> &archives() const { return m_archives; }
    // Replaces every row in one reset: the files found in `scope` and below
    // it (null: the whole archive), then the shadowed versions (numbers
    // into the stack's shadowed(); null: none were asked for).
    void setResults(std::shared_ptr<const FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                    std::shared_ptr<const std::vector<std::uint32_t>> shadowed = nullptr,
                    const DirectoryNode *scope = nullptr);
    // A content find's rows: none until addMatches(), among the files
    // `numbers` of `index` (in the order asked for). setResults() ends it.
    void setSearched(std::shared_ptr<const FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                     const DirectoryNode *scope);
    // Files found to hold the pattern, each put in its place by the order
    // shown.
    void addMatches(const std::vector<ContentFinder::Match> &matches);
    bool listsMatches() const { return m_matches.has_value(); }
    // The Matches and First at columns, or -1 without a content find.
    int matchesColumn() const { return m_matches ? baseColumnCount() : -1; }
    int firstMatchColumn() const { return m_matches ? baseColumnCount() + 1 : -1; }
    // Where the pattern is first found in the row's file, or -1.
    std::int64_t firstMatchAt(int row) const;
    const FileIndex *fileIndex() const { return m_index.get(); }
    const DirectoryNode *scope() const { return m_scope; }
    // The files of the scope, found or not.
    int scopeFileCount() const { return m_index ? m_index->fileCount(m_scope) : 0; }
    // The rows before the shadowed versions: those of files in the tree.
    int fileRowCount() const
    {
        return m_changes ? static_cast<int>(m_changes->size())
               : m_matches ? static_cast<int>(m_matches->size())
               : m_numbers ? static_cast<int>(m_numbers->size())
                           : 0;
    }
    // Whether the shadowed versions were asked for, found or not.
    bool listsShadowed() const { return m_shadowed != nullptr; }
    int shadowedRowCount() const { return m_shadowed ? static_cast<int>(m_shadowed->size()) : 0; }
    // A row's file, where hasFile(row).
    EntryRef entryAt(int row) const { return m_index->at(numberAt(row)); }
    std::uint32_t numberAt(int row) const
    {
        if (m_changes)
            return changeAt(row).newFile;
        return (*m_numbers)[m_matches ? (*m_matches)[static_cast<std::size_t>(row)].rank : static_cast<std::size_t>(row)];
    }
    // Whether a row of the files is one of the archives on show: all are
    // but those a comparison found deleted from them.
    bool hasFile(int row) const { return !m_changes || changeAt(row).newFile != IndexDiff::NoFile; }

    // Compare With...'s rows: `rows` of `comparison` (indexes into its
    // rows, in the order shown). setResults() ends them.
    void setChanges(std::shared_ptr<const ArchiveComparer::Comparison> comparison,
                    std::shared_ptr<const std::vector<std::uint32_t>> rows);
    const std::shared_ptr<const ArchiveComparer::Comparison> &comparison() const { return m_comparison; }
    // The Change column, or -1 without a comparison.
    int changeColumn() const { return m_changes ? baseColumnCount() : -1; }
    // The comparison's row that a row shows, and its number there.
    const IndexDiff::Row &changeAt(int row) const { return m_comparison->rows[changeRowAt(row)]; }
    std::uint32_t changeRowAt(int row) const { return (*m_changes)[static_cast<std::size_t>(row)]; }
    // The column a comparison's rows are sorted by (-1: the comparison's
    // own order), and whether descending.
    std::pair<int, bool> changeOrder() const { return m_changeOrder; }
    // A change as the Change column names it: "Added", "Modified", ...
    static QString changeText(ArchiveDiff::Change change);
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
    // A header click on a comparison's rows: changeOrder() is new.
    void changeOrderChanged();

private:
    // How a content find's rows are ordered: as the files were asked for,
    // or by the Matches or First at column.
    enum class MatchOrder : std::uint8_t { Asked, Count, First };

    void thumbnailReady(std::uint32_t number);
    QVariant shadowedData(int row, int column, int role) const;
    QVariant matchData(int row, int column, int role) const;
    QVariant changeData(int row, int role) const;
    int baseColumnCount() const;
    bool shownBefore(const ContentFinder::Match &a, const ContentFinder::Match &b) const;
    void sortMatches(MatchOrder order, bool descending);

    std::shared_ptr<const ArchiveStack> m_archives;
    QStringList m_archiveNames; // file names, in load order
    std::shared_ptr<const FileIndex> m_index;
    std::shared_ptr<const std::vector<std::uint32_t>> m_numbers; // shared with the worker, for its next find
    std::shared_ptr<const std::vector<std::uint32_t>> m_shadowed;
    const DirectoryNode *m_scope = nullptr;
    std::optional<std::vector<ContentFinder::Match>> m_matches; // a content find's rows, in the order shown
    std::shared_ptr<const ArchiveComparer::Comparison> m_comparison;
    std::shared_ptr<const std::vector<std::uint32_t>> m_changes; // with m_comparison: its rows shown
    std::pair<int, bool> m_changeOrder{-1, false};
    MatchOrder m_matchOrder = MatchOrder::Asked;
    bool m_matchesDescending = false;
    ThumbnailCache *m_thumbnails;
    mutable QHash<std::uint32_t, int> m_awaited; // rows whose thumbnails are being made
    DragSource m_dragSource;
};

} // namespace quarn
