#pragma once

#include "archive/entryrecord.h"
#include "find/entryref.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QSplitter;
class QToolButton;
class QTreeView;

namespace quarn {

class DirectoryModel;
class DirectoryView;
class DirectoryNode;
class FileListModel;
class FileListView;
class FindWindow;
class ArchiveStack;
class PreviewWindow;
class RecentMenu;
class PictureSaver;
class RipSession;
class SoundMenuItems;
class SoundPlayer;
class StatusLabel;

// The main window: a tool bar (open, rip, expand), the archive's directories
// as a tree on the left, the files of the selected directory on the right,
// and a status line; its Find window on demand. It plays sounds of the
// list (Space, Enter, a double-click) and of the Find window, one at a
// time, the status line telling how far. Controls keep the object
// names tools and tests find them by: ChunkTree, ListView, RipButton,
// OpenButton, ExpandButton, StatusBar1, Timer1, Timer2, InfoWin.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the archive at `path`, as the open dialog does once a file has
    // been chosen. A file that is not an archive is told in a message box
    // and changes nothing; read errors are thrown (as IoError or
    // ArchiveError) after what was read before them has been put on show.
    void openArchive(const QString &path);
    // The same for archives in load order, seen as one: each later one's
    // files replace an earlier one's of the same path.
    void openArchives(const QStringList &paths);
    // The same, from the event loop, for archives named on the command
    // line: a relative path is taken from the current folder, and errors
    // reach the error report.
    void openLater(const QStringList &paths);

    // The archives on show, or null before the first.
    const ArchiveStack *archives() const { return m_archives.get(); }
    QString statusText() const;

    // The selections that the commands work on.
    const DirectoryNode *selectedNode() const;
    int selectedRow() const;
    // A copy of the entry behind the list's selected row, looked up by the
    // row's position in the entry list of the tree's selected node (which
    // the list may not show yet). Throws ListIndexError.
    EntryRecord selectedEntry() const;

    // Lists the entries of `node` when it is the tree's selected node;
    // otherwise empties the list.
    void fillFileList(const DirectoryNode *node);

    // Rips `node` and every directory below it into the mirrored folders
    // beside the archive, on a worker thread, behind a progress dialog that
    // shows itself when the rip takes more than half a second. Does nothing
    // while another rip runs. Closing the window meanwhile asks first.
    void ripDirectory(const DirectoryNode *node);
    bool isRipping() const;

    // Selects the entry's directory in the tree (its ancestors expanded),
    // then, once the list shows it, the entry's row, as clicks there would;
    // and brings the window forward.
    void showEntry(const EntryRef &entry);

    // The Find window, made on first use; one per main window.
    FindWindow *findWindow();

signals:
    // A bulk rip is over and its outcome has been shown.
    void bulkRipFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void chooseArchive();
    void expandAll();
    void ripSelectedEntry();
    void listSelectedDirectory();
    void showPreview();
    void selectCollapsedAncestor(const QModelIndex &collapsed);

private:
    void createControls();
    void createLayout();
    void restoreSettings();
    void saveSettings();
    void openRecent(const QString &entry);
    // Asks for an archive to put on top of those on show.
    void chooseArchiveToAdd();
    // The open dialog, titled `title`: the path chosen, or nothing.
    QString askForArchive(const QString &title);
    // Opens the archives on show but the one at `index` of their order.
    void removeArchive(int index);
    QStringList archivePaths() const;
    void updateActions();
    void setStatusText(const QString &text);
    const EntryRecord *selectedListedEntry() const;
    void playSelectedEntry(bool fromStart);
    void stopUnlessSelectedPlays();
    void showPlayerStopped(const QString &problem);
    void showContextMenu(QTreeView *view, const QPoint &globalPos, const QModelIndex &under);
    void openFind(const DirectoryNode *scope);
    void selectShownEntry();

    std::shared_ptr<const ArchiveStack> m_archives;
    bool m_opened = false; // an archive was opened completely at least once

    QToolButton *m_openButton;
    QToolButton *m_ripButton;
    QToolButton *m_expandButton;
    DirectoryView *m_tree;
    FileListView *m_list;
    QSplitter *m_splitter;
    StatusLabel *m_status;
    DirectoryModel *m_treeModel;
    FileListModel *m_listModel;
    PreviewWindow *m_preview;
    QTimer *m_listTimer;
    QTimer *m_previewTimer;
    SoundPlayer *m_player;
    QString m_usualStatus; // the status line's text when no sound plays

    QAction *m_ripDirectoryAction;
    QAction *m_ripArchiveAction;
    QAction *m_ripEntryAction;
    QAction *m_savePictureAction; // of the list's selected row
    QAction *m_savePreviewAction; // of the texture the preview window shows
    QAction *m_findAction;          // Ctrl+F, the whole archive
    QAction *m_findInDirectoryAction; // the directory a tree menu was opened on
    QAction *m_addArchiveAction;
    QMenu *m_removeArchiveMenu; // one item for each archive on show
    // Made once: Qt keeps the accessible items of a menu's actions, which
    // would lose their parent with a menu made afresh for each showing.
    QMenu *m_treeMenu;
    QMenu *m_listMenu;
    RecentMenu *m_recentMenu; // on the open button
    SoundMenuItems *m_soundItems; // of the list's menu
    struct Previewed {
        EntryRecord entry;
        std::string folder;
    } m_previewed;
    const DirectoryNode *m_menuNode = nullptr; // the directory a tree menu was opened on
    const DirectoryNode *m_listedNode = nullptr; // whose entries the list shows
    EntryRef m_shownEntry; // to select once its directory is listed
    std::unique_ptr<FindWindow> m_find;
    RipSession *m_rips;
    bool m_findRips = false; // the rip running was asked for in the Find window
    PictureSaver *m_pictures;
};

} // namespace quarn
