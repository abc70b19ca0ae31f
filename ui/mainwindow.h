#pragma once

#include "archive/entryrecord.h"
#include "archive/entryref.h"
#include "ui/archivebrowser.h"
#include "ui/archivesession.h"
#include "ui/ripsession.h"
#include "ui/statuslabel.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QToolButton;

namespace quarn {

class ActionSet;
class ArchiveStack;
class DirectoryNode;
class FindWindow;
class KeysWindow;
class Inspection;
class Versions;
class ListPreview;
class ListSounds;
class PictureSaver;
class PreviewWindow;
class SoundPlayer;

// The main window: a tool bar (open, rip, expand), the archive browser
// (the directories as a tree on the left, the files of the selected one on
// the right), and a status line; its Find window on demand. It plays sounds
// of the list (Space, Enter, a double-click) and of the Find window, one
// at a time, the status line telling how far. It makes, lays out and
// connects the rooms that do the work. Controls keep the object names
// tools and tests find them by: ChunkTree, ListView, RipButton,
// OpenButton, ExpandButton, StatusBar1, Timer1, Timer2, InfoWin.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the archive at `path`, as the open dialog does once a file has
    // been chosen. A file that is not an archive is told in a message box
    // and changes nothing; one that cannot be read throws IoError; what was
    // read of a damaged one is put on show and its failure reported.
    void openArchive(const QString &path) { openArchives({path}); }
    // The same for archives in load order, seen as one: each later one's
    // files replace an earlier one's of the same path.
    void openArchives(const QStringList &paths);
    // The same, from the event loop, for archives named on the command
    // line: a relative path is taken from the current folder, and errors
    // reach the error report.
    void openLater(const QStringList &paths);

    // The archives on show, or null before the first.
    const ArchiveStack *archives() const { return m_session->archives().get(); }
    QString statusText() const { return m_status->text(); }

    // The selections that the commands work on (see ArchiveBrowser).
    const DirectoryNode *selectedNode() const { return m_browser->selectedNode(); }
    int selectedRow() const { return m_browser->selectedRow(); }
    EntryRecord selectedEntry() const { return m_browser->selectedEntry(); }
    void fillFileList(const DirectoryNode *node) { m_browser->fillFileList(node); }

    // Rips `node` and every directory below it into the mirrored folders
    // of the rip's folder (beside the archive, the folder chosen for rips,
    // or one asked for), on a worker thread, behind a progress dialog that
    // shows itself when the rip takes more than half a second. Does nothing
    // while another rip runs. Closing the window meanwhile asks first.
    void ripDirectory(const DirectoryNode *node, RipSession::Target target = RipSession::Target::Chosen)
    {
        if (node)
            m_rips->ripDirectory(m_session->archives(), *node, target);
    }
    bool isRipping() const { return m_rips->isRunning(); }

    // Shows the entry in the tree and the list, and brings the window forward.
    void showEntry(const EntryRef &entry);

    // The Find window, made on first use; one per main window.
    FindWindow *findWindow();
    // Keys and Commands (F1), made on first use and brought to the front.
    KeysWindow *showKeys();

signals:
    // A bulk rip is over and its outcome has been shown.
    void bulkRipFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void connectCommands();
    void createLayout();
    void restoreSettings();
    void saveSettings();
    void open(const QString &title, bool onTop);
    // Changes the archives on show as `open` does, and tells what it did.
    void change(const std::function<ArchiveSession::Outcome()> &open);
    void showArchives(bool keepPlace);
    void updateActions();
    void setStatusText(const QString &text);
    void ripSelectedEntry();
    void savePicture(const EntryRecord &entry, const std::string &folder, QWidget *asker = nullptr);
    void openFind(const DirectoryNode *scope);
    // Compare With...: asks for the older archive and compares in the Find window.
    void compareWith();

    ArchiveSession *m_session;
    ArchiveBrowser *m_browser;
    ActionSet *m_actions;
    QToolButton *m_openButton;
    QToolButton *m_ripButton;
    QToolButton *m_expandButton;
    StatusLabel *m_status;
    PreviewWindow *m_preview;
    ListPreview *m_listPreview;
    SoundPlayer *m_player;
    ListSounds *m_sounds;
    RipSession *m_rips;
    PictureSaver *m_pictures;
    Inspection *m_inspection;
    Versions *m_versions;
    std::unique_ptr<FindWindow> m_find;
    KeysWindow *m_keys = nullptr; // made on first use
    bool m_findRips = false; // the rip running was asked for in the Find window
};

} // namespace quarn
