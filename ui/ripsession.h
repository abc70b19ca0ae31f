#pragma once

#include "archive/entryref.h"
#include "export/bulkplan.h"
#include "ui/bulkripper.h"

#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QToolButton;
class QWidget;

namespace quarn {

class ArchiveStack;
class EntryRipper;
class RipDestination;
class RipProgressDialog;

// One bulk rip at a time, of any kind (a directory, the whole archive,
// entries picked in the Find window, their pictures alone, a drag's files),
// from its start to its report: the worker, its progress dialog over
// `window`, the report of what was not ripped and the status line's texts.
// Whoever asked learns which files the run wrote.
class RipSession : public QObject {
    Q_OBJECT

public:
    explicit RipSession(QWidget *window);
    ~RipSession() override;

    // Where rips go, as the user chose.
    RipDestination *destination() const { return m_destination; }
    // Where a bulk rip goes: where the user chose, or (Rip To...) a folder
    // asked for this rip alone.
    enum class Target { Chosen, Ask };

    bool isRunning() const { return m_ripper || m_entryRipper || !m_entriesWaiting.empty(); }

    // "Open Folder", for the status line: shown once a run has ended, it
    // opens that run's folder in the file manager.
    QToolButton *openFolderButton() const { return m_openFolder; }

    // Rips `entry`, which stands in `node` of `archives`, to where a rip of
    // it alone goes (beside the archive, or in the folder chosen for rips),
    // replacing a file there: the status line names the
    // target, the busy cursor shows while its bytes are copied on a thread
    // of its own, and a failure then reaches the error report. Nothing
    // while a bulk rip runs; one asked for while another copies waits its
    // turn. Throws IoError or ExportError, with nothing changed, where the
    // target cannot be planned (of one that waited: the error report).
    void ripEntry(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                  const EntryRecord &entry);
    // Rips `node` of `archives` and every directory below it into the
    // mirrored folders of the rip's folder (see Target), behind a progress
    // dialog that shows itself when the rip takes more than half a second.
    // Nothing while another rip runs, or when no folder was chosen. Throws
    // IoError (FileChanged for an archive changed on disk) before anything
    // is ripped.
    void ripDirectory(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                      Target target = Target::Chosen);
    // Rips `entries` of `archives` (with pictures as `pictures` says) into
    // the folders a rip of their directories would use, as ripDirectory()
    // does.
    void ripEntries(const std::shared_ptr<const ArchiveStack> &archives, const std::vector<EntryRef> &entries,
                    BulkPlan::Pictures pictures, Target target = Target::Chosen);
    // Rips what `planner` plans into `baseFolder` and returns once the run
    // is over and its report closed, the window's events going on
    // meanwhile: for a drag, which must have its files before it starts.
    // The full paths of the files written, or nothing when the rip was
    // cancelled. Throws as ripDirectory() does.
    std::optional<QStringList> ripAndWait(const std::shared_ptr<const ArchiveStack> &archives,
                                          BulkRipper::Planner planner, const QString &baseFolder);

    // Asks whether to stop the run so that the window can close; true when
    // no rip runs any more. The run's end is then not reported.
    bool stopToClose();

signals:
    // The status line's text: where a run rips to as it starts, what it did
    // once it is over (not for ripAndWait()).
    void statusChanged(const QString &text);
    void runningChanged(bool running);
    // A run is over and its outcome shown: the full paths of the files it
    // wrote whole, in the order they were finished.
    void finished(const QStringList &written, bool cancelled);

private:
    void startEntry(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                    const EntryRecord &entry, const std::string &baseFolder);
    // The base folder of a bulk rip, as `target` says; nothing when declined.
    std::optional<std::string> baseFolder(const ArchiveStack &archives, Target target);
    void start(const std::shared_ptr<const ArchiveStack> &archives, BulkRipper::Planner planner,
               const std::string &baseFolder, const QString &folderText);
    // Asks what becomes of the files of the rip that are there already.
    void askExisting(int count, const QStringList &firstPaths);
    void finish(const BulkExport::Summary &summary);
    // Shows `folder` in the file manager; says so where none could be started.
    void openFolder(const QString &folder);

    QWidget *m_window;
    RipDestination *m_destination;
    BulkRipper *m_ripper = nullptr;
    EntryRipper *m_entryRipper = nullptr; // the one rip of ripEntry() under way
    struct WaitingEntry {
        std::shared_ptr<const ArchiveStack> archives;
        const DirectoryNode *node;
        EntryRecord entry;
        std::string baseFolder;
    };
    std::deque<WaitingEntry> m_entriesWaiting; // asked for while it copies
    RipProgressDialog *m_progress = nullptr;
    QString m_baseFolder; // where the run's internal paths start
    QString m_folder;     // where the run rips to, as the status line tells it
    QString m_endedFolder; // where the last run that ended ripped to
    QToolButton *m_openFolder;
    bool m_waited = false; // started by ripAndWait(): the status line is left alone
    int m_skipped = -1;    // for pictures alone: the files that were no textures
};

} // namespace quarn
