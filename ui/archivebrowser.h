#pragma once

#include "archive/entryrecord.h"
#include "archive/entryref.h"

#include <QSplitter>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace quarn {

class ArchiveStack;
class BrowsedTree;
class DirectoryModel;
class DirectoryNode;
class DirectoryView;
class FileListModel;
class FileListView;
class Settings;

// The archives' directories as a tree (ChunkTree) beside the files of the
// one selected (ListView), in the splitter Splitter1: both views, their
// models, and the waits that let the selection rest before the list is
// filled (Timer1) and before a texture is previewed (Timer2). It keeps the
// list true to the tree's selection and tells what the user asked for.
class ArchiveBrowser : public QSplitter {
    Q_OBJECT

public:
    explicit ArchiveBrowser(QWidget *parent);
    ~ArchiveBrowser() override;

    // The archives on show, or null.
    const std::shared_ptr<const ArchiveStack> &archives() const { return m_archives; }
    DirectoryView *tree() const { return m_tree; }
    FileListView *list() const { return m_list; }
    FileListModel *listModel() const { return m_listModel; }

    // Shows `archives`, named by `paths` in load order: their tree, and an
    // empty list; with `keepPlace`, the directory of the selected one's path
    // where they have one, selected and listed. A directory still waiting
    // to be listed is dropped.
    void setArchives(std::shared_ptr<const ArchiveStack> archives, const QStringList &paths, bool keepPlace = false);
    // Drops a directory still waiting to be listed.
    void dropWaitingDirectory();
    // The split and the list's columns, as the user left them.
    void restoreSettings(const Settings &settings);
    void saveSettings(Settings &settings) const;
    // Whether a drag out of the views may start now.
    void setDragAllowed(std::function<bool()> allowed) { m_dragAllowed = std::move(allowed); }

    // The tree's selected directory (merged, as its files are read next).
    const DirectoryNode *selectedNode() const;
    // The list's selected row, or -1.
    int selectedRow() const;
    // A copy of the entry behind the list's selected row, looked up by the
    // row's position in the entry list of the tree's selected node (which
    // the list may not show yet). Throws ListIndexError.
    EntryRecord selectedEntry() const;
    // The selected row's entry among those the list shows, whatever the
    // tree's selection has moved to meanwhile; null for none.
    const EntryRecord *selectedListedEntry() const;

    // Lists the entries of `node` when it is the tree's selected node;
    // otherwise empties the list.
    void fillFileList(const DirectoryNode *node);
    // Selects the entry's directory in the tree (its ancestors expanded),
    // then, once the list shows it, the entry's row, as clicks there would;
    // the list takes the focus.
    void showEntry(const EntryRef &entry);
    void expandAll();

signals:
    // The list's selection has rested: time for a preview.
    void previewDue();
    // The list's selection or rows changed.
    void listSelectionChanged();

private:
    // Selects the directory whose path has the folded steps of `place`
    // (the deepest first), where there is one.
    void selectPlace(const std::vector<std::string> &place);
    void listSelectedDirectory();
    void selectShownEntry();
    void selectCollapsedAncestor(const QModelIndex &collapsed);

    std::shared_ptr<const ArchiveStack> m_archives;
    std::shared_ptr<const BrowsedTree> m_browsed; // of m_archives
    DirectoryModel *m_treeModel;
    DirectoryView *m_tree;
    FileListModel *m_listModel;
    FileListView *m_list;
    QTimer *m_listTimer;
    QTimer *m_previewTimer;
    std::function<bool()> m_dragAllowed;
    const DirectoryNode *m_listedNode = nullptr; // whose entries the list shows
    EntryRef m_shownEntry; // to select once its directory is listed
};

} // namespace quarn
