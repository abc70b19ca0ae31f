#pragma once

#include "export/bulkexport.h"

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class DirectoryNode;
class ArchiveStack;

// A bulk rip on a thread of its own, so that the window goes on painting.
// The worker makes the plan, drives a BulkExport step by step and tells how
// far it has come; once it has ended, the ripper tells what the run did.
// Whatever the worker throws ends the run and is told in that summary. The
// core is never called back.
class BulkRipper : public QThread {
    Q_OBJECT

public:
    // Makes the plan, on the worker: a whole archive's plan takes long
    // enough to be felt.
    using Planner = std::function<BulkPlan()>;

    // Rips `node` of `archives` and everything below it into `baseFolder`.
    BulkRipper(std::shared_ptr<const ArchiveStack> archives, const DirectoryNode &node, std::string baseFolder,
               QObject *parent = nullptr);
    // Rips the items of `plan`, made from `archives`' tree, into `baseFolder`.
    BulkRipper(std::shared_ptr<const ArchiveStack> archives, BulkPlan plan, std::string baseFolder,
               QObject *parent = nullptr);
    // Rips what `planner` plans from `archives`' tree into `baseFolder`.
    BulkRipper(std::shared_ptr<const ArchiveStack> archives, Planner planner, std::string baseFolder,
               QObject *parent = nullptr);
    // Stops the run and waits for the worker.
    ~BulkRipper() override;

    // Has the worker, once it has planned, tell in existingFound() which
    // files of the rip are there already and wait for answerExisting().
    // Set before start(); otherwise they are replaced.
    void setAskExisting(bool ask) { m_askExisting = ask; }
    // What becomes of the files there already; nothing, to rip nothing.
    void answerExisting(std::optional<BulkExport::Existing> answer);
    // Whether the run was declined at the question: nothing was ripped.
    bool declined() const { return m_declined; }

    // Asks the run to stop after the step in hand; the file being written
    // is then removed, and the summary tells the cancel.
    void cancel();
    // The same, and waits until the worker has ended.
    void stop();

    // The internal paths of the files the run wrote whole, in the order
    // they were finished; complete once ripFinished() has been told.
    const std::vector<std::string> &ripped() const { return m_ripped; }

signals:
    // From the worker, when it starts ripping and then at most ten times a
    // second: the progress and the internal path of the file in hand.
    void progressed(const quarn::BulkExport::Progress &progress, const QString &currentPath);
    // From the worker, when it waits for answerExisting(): how many files of
    // the rip are there already, and the first few of their paths below
    // the rip's folder.
    void existingFound(int count, const QStringList &firstPaths);
    // Once the worker has ended, in the ripper's own thread. Not told when
    // the ripper goes first.
    void ripFinished(const quarn::BulkExport::Summary &summary);

protected:
    void run() override;

private:
    std::shared_ptr<const ArchiveStack> m_archives; // kept alive while the worker reads them
    Planner m_planner;
    std::string m_baseFolder;
    bool m_askExisting = false;
    QMutex m_answerLock;
    QWaitCondition m_answered;
    std::optional<std::optional<BulkExport::Existing>> m_answer; // guarded by m_answerLock
    bool m_declined = false; // written by the worker before it ends
    BulkExport::Summary m_summary; // written by the worker before it ends
    std::vector<std::string> m_ripped; // the same
};

} // namespace quarn
