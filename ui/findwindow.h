#pragma once

#include "archive/entryref.h"
#include "export/bulkplan.h"
#include "find/fileindex.h"

#include "ui/keyswindow.h"
#include "ui/versionedpath.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace quarn {

class ArchiveStack;
class FindCompare;
class FindContent;
class FindQueryEdit;
class FindResultsModel;
class FindResultsPane;
class FindSelection;
class FindWorker;
class Settings;
class SoundMenuItems;
class SoundPlayer;
class StatusLabel;
class ThumbnailCache;

// The Find window: every file of the archive (or of one directory and what
// lies below it) whose path matches a query, as rows or as a grid of
// thumbnails, for acting on many files at once. It finds on a worker; the
// rips it asks for are the main window's to run. Controls keep the object
// names tools and tests find them by: FindWindow, FindQuery, FindContaining
// (and FindMatchCase, FindHex: see FindContentBar), FindResults,
// FindThumbnails, FindStatus, and the tool bar's RipSelectedButton,
// SavePicturesButton, ShowInTreeButton, ThumbnailsButton and (with several
// archives) ShowShadowedButton; while it compares (see FindCompare)
// CompareCaption, ShowSameButton and StopComparingButton.
class FindWindow : public QWidget {
    Q_OBJECT

public:
    explicit FindWindow(QWidget *parent = nullptr);
    ~FindWindow() override;

    // The archive to find in, from now on: the results are emptied, and the
    // query runs again on it once the window is on show. Null disables the
    // window.
    void setArchives(std::shared_ptr<const ArchiveStack> archives);
    // Shows and raises the window with its query text selected, finding in
    // `scope` and what lies below it (null: the whole archive).
    void findIn(const DirectoryNode *scope);
    // Compare With...: lists what became of each path between the archive
    // at `oldPath` and the single archive on show, until Stop Comparing or
    // the window's closing.
    void compareWith(const QString &oldPath);
    bool isComparing() const;
    FindCompare *comparison() const { return m_compare; }
    // While a rip runs, no other is asked for.
    void setRipping(bool ripping);
    // What plays the results' sounds (Space, the menu's Play and Stop);
    // without it none plays.
    void setPlayer(SoundPlayer *player);

    // The count and selection line.
    QString statusText() const;
    // Puts `text` in the status line until the next count (a rip's outcome).
    void showMessage(const QString &text);

    // Its size and place, its columns and the Thumbnails and Show Shadowed
    // choices, as the user left them.
    void restoreSettings(const Settings &settings);
    void saveSettings(Settings &settings) const;
    // A find asked for has not been shown yet.
    bool isFinding() const;

    // Its commands and keys, for the Keys and Commands window.
    QList<KeysWindow::Command> commands() const;
    // The archives found in, and the file Inspect shows: that of the
    // current row where it is selected, otherwise the first selected.
    const std::shared_ptr<const ArchiveStack> &archives() const { return m_archives; }
    std::optional<EntryRef> currentEntry() const;
    // While a content query is on: where that file's first match lies, as
    // offset and length.
    std::optional<std::pair<std::int64_t, std::int64_t>> currentMatch() const;
    // The path of the current row, a shadowed version's too: what Versions... lists.
    std::optional<VersionedPath> currentPath() const;

signals:
    // Show in Tree: the main window shows the entry where it stands.
    void showInTree(quarn::EntryRef entry);
    // Rip Selected (pictures None), Rip Selected To... (`askFolder`) and
    // Save Pictures as PNG (pictures Only): the main window rips the
    // entries, in the archive's order.
    void ripRequested(const std::vector<quarn::EntryRef> &entries, quarn::BulkPlan::Pictures pictures,
                      bool askFolder);
    // Inspect (Ctrl+I): the Inspector shows currentEntry().
    void inspectRequested();
    // The selection, and so currentEntry(), may have changed.
    void currentChanged();
    // Versions...: the versions of currentPath().
    void versionsRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void createActions();
    void createLayout();
    void connectControls();
    void updateActions();
    void showStatus();
    void runQuery();
    void stopComparing();
    void showSelectedInTree();
    void ripSelected(BulkPlan::Pictures pictures, bool askFolder = false);
    void playCurrent(bool fromStart);
    void showMenu(const QPoint &globalPos);

    std::shared_ptr<const ArchiveStack> m_archives;
    std::shared_ptr<const FileIndex> m_index; // made once per archive, when first needed
    const DirectoryNode *m_scope = nullptr;
    FileIndex::Order m_order;
    bool m_ripping = false;

    FindQueryEdit *m_query;
    FindContent *m_content;
    FindCompare *m_compare;
    QString m_ripNote; // what a rip asked for here left out, after its texts
    FindResultsPane *m_results;
    StatusLabel *m_status;
    QMenu *m_menu; // made once: its items stay valid for assistive technology
    QAction *m_viewSeparator; // in the menu, before Thumbnails
    SoundMenuItems *m_soundItems;
    SoundPlayer *m_player = nullptr;
    QAction *m_ripAction;
    QAction *m_ripToAction;
    QAction *m_picturesAction;
    QAction *m_showInTreeAction;
    QAction *m_inspectAction;
    QAction *m_versionsAction; // with several archives
    QAction *m_thumbnailsAction;
    QAction *m_shadowedAction; // in the menu and on show only with several archives
    ThumbnailCache *m_thumbnails;
    FindResultsModel *m_model;
    FindSelection *m_selection;
    FindWorker *m_worker;
};

} // namespace quarn
