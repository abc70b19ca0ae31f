/*
 * Turns what became of each file of a bulk rip into running progress and a final report. Both
 * tell() overloads route an outcome to ripped(), leftAlone() or failed(), and each of these moves
 * filesDone by one, so a file must be told once. Failures keep only the plan's item number;
 * summary() looks up their paths, so the plan, held by reference, must outlive the tally.
 */
#include "export/bulktally.h"

#include "export/bulkfiles.h"
#include "export/bulkpictures.h"
#include "platform/ioerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarn {

BulkTally::BulkTally(const BulkPlan &plan)
    : m_plan(plan)
{
    m_progress.filesTotal = plan.fileCount();
    m_progress.bytesTotal = plan.byteCount();
}

void BulkTally::ripped(const std::string &path, std::int64_t bytes)
{
    // bytesDone is left alone here: it moves through copied(), so bytes already reported while
    // copying are not counted twice.
    m_rippedBytes += bytes;
    ++m_progress.filesDone;
    ++m_progress.filesRipped;
    m_justRipped.push_back(path);
}

void BulkTally::leftAlone(std::size_t item)
{
    if (m_existingIsProblem) {
        failed(item, std::strerror(EEXIST), EEXIST);
        return;
    }
    ++m_skipped;
    ++m_progress.filesDone;
}

void BulkTally::failed(std::size_t item, const std::string &reason, int systemError)
{
    m_failures.push_back({item, reason, systemError});
    ++m_progress.filesDone;
}

void BulkTally::tell(const FileOutcome &outcome, const std::string &path)
{
    switch (outcome.result) {
    case FileOutcome::Result::Ripped:
        copied(m_plan.items()[outcome.item].entry.size);
        ripped(path, m_plan.items()[outcome.item].entry.size);
        break;
    case FileOutcome::Result::Taken: leftAlone(outcome.item); break;
    case FileOutcome::Result::Failed: failed(outcome.item, outcome.problem, outcome.systemError); break;
    }
}

bool BulkTally::tell(const PictureOutcome &outcome)
{
    // filesDone does not move, so cancelled() counts this picture among the files not come to.
    if (outcome.stopped)
        return false; // the run is being cancelled; the file went with its thread
    if (outcome.taken) {
        leftAlone(outcome.item);
        return false;
    }
    if (!outcome.problem.empty()) {
        failed(outcome.item, outcome.problem, outcome.systemError);
        return true;
    }
    // Zero bytes, as a picture has no archive bytes of its own to add to the total.
    ripped(m_plan.internalPath(m_plan.items()[outcome.item]), 0);
    return false;
}

void BulkTally::stoppedBy(const IoError &error)
{
    m_stoppedBy = error.what();
    m_stoppedBySystemError = error.systemError();
}

void BulkTally::cancelled()
{
    m_cancelled = true;
    // Fixed at this call: 10 files with 7 done gives 3, and files told later do not lower it.
    m_cancelledFiles = m_progress.filesTotal - m_progress.filesDone;
}

BulkSummary BulkTally::summary() const
{
    BulkSummary summary;
    summary.ripped = m_progress.filesRipped;
    summary.rippedBytes = m_rippedBytes;
    summary.cancelled = m_cancelled;
    summary.cancelledFiles = m_cancelledFiles;
    summary.skipped = m_skipped;
    summary.stoppedBy = m_stoppedBy;
    summary.stoppedBySystemError = m_stoppedBySystemError;
    // Problems are listed in three runs: refused directories, items the plan would not rip, then
    // failures met during the run.
    summary.problems = m_plan.refusedDirectories();
    for (const BulkPlan::Item &item : m_plan.items()) {
        if (item.action == BulkPlan::Action::NotAFile)
            ++summary.notFiles;
        else if (item.action != BulkPlan::Action::Rip)
            summary.problems.push_back({m_plan.internalPath(item), m_plan.reasonFor(item)});
    }
    // In the plan's order, though pictures finish in any.
    std::vector<Failure> failures = m_failures;
    // Sorts a copy, as this method is const; stable, so failures of one item stay in the order
    // told.
    std::stable_sort(failures.begin(), failures.end(), [](const Failure &a, const Failure &b) { return a.item < b.item; });
    for (const Failure &failure : failures)
        summary.problems.push_back({m_plan.internalPath(m_plan.items()[failure.item]), failure.reason,
                                    failure.systemError});
    return summary;
}

} // namespace quarn
