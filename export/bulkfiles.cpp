/*
 * Rips runs of small files on worker threads and gives the outcomes back in the order the runs
 * were added. add() cuts a run from the plan and queues it, next() gives it to a thread, rip()
 * fills its outcomes, and takeOldest() returns it to the caller once done. The queue, the done
 * marks and the spare readers are shared under the lock of m_threads. m_runs owns the runs and is
 * used by the calling side alone.
 */
#include "export/bulkfiles.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkexport.h"
#include "export/bulkpictures.h"
#include "export/existingfiles.h"
#include "export/exportentry.h"
#include "platform/savefile.h"

#include <chrono>

namespace quarn {

namespace {

// The files of one run at most: a folder's files stay on one thread, and a
// run of a folder of thousands is still told soon after it was handed out.
// A run also ends once its files hold StepBytes.
constexpr int RunFiles = 64;

// Only a full disk or a changed archive sets `ends`, which BulkExport::account() picks up to end
// the whole rip; other errors cost just this file.
void failed(FileOutcome &outcome, const IoError &error)
{
    outcome.result = FileOutcome::Result::Failed;
    outcome.problem = error.what();
    outcome.systemError = error.systemError();
    if (error.code() == DiskFull || error.code() == FileChanged)
        outcome.ends = error;
}

} // namespace

// Used both by the file threads and by BulkExport::begin(), so it touches no tally: an IoError
// while copying or naming comes back in the outcome instead of being thrown.
FileOutcome ripWholeFile(const ArchiveStack &archives, BinaryFile &reader, const BulkPlan::Item &item,
                         std::size_t index, const Folder &folder, bool replace)
{
    FileOutcome outcome;
    outcome.item = index;
    const EntryRecord &entry = item.entry;
    const OpenArchive &archive = archives.archiveOf(entry);
    // Tested before the SaveFile is made, so an entry whose data is not in the archive starts no
    // file.
    if (!archive.holds(entry.position, entry.size)) {
        outcome.problem = entry.position < 0 ? ripReason::DataBeforeArchive : ripReason::DataPastEnd;
        return outcome;
    }
    try {
        const std::string name = ripFileName(entry);
        // Spares copying data that could not be named; nameRippedFile() can still answer Taken
        // after the copy.
        if (!replace && nameTaken(folder, name)) {
            outcome.result = FileOutcome::Result::Taken;
            return outcome;
        }
        SaveFile file(folder, name);
        // The reader serves one file after another, so its place is set each time.
        reader.seek(entry.position);
        reader.copyTo(file.file(), entry.size);
        switch (nameRippedFile(file, entry, archives, replace)) {
        case RipNaming::Named: outcome.result = FileOutcome::Result::Ripped; break;
        case RipNaming::IsTheArchive: outcome.problem = ripReason::IsTheArchive; break;
        case RipNaming::Taken: outcome.result = FileOutcome::Result::Taken; break;
        }
    } catch (const IoError &error) {
        failed(outcome, error);
    }
    return outcome;
}

// The bound is the one begin() uses: a file of exactly StepBytes is taken, one byte more is copied
// in pieces by step().
bool BulkFiles::takes(const BulkPlan::Item &item)
{
    return item.action == BulkPlan::Action::Rip && !item.picture && item.entry.size <= BulkExport::StepBytes;
}

int BulkFiles::defaultThreads(const BulkPlan &plan)
{
    // 64 files fit one run and give 0, which leaves them to step(); 65 files on four processors
    // give 4 threads.
    return plan.fileCount() > RunFiles && WorkerThreads::processors() > 1 ? WorkerThreads::processors() : 0;
}

BulkFiles::BulkFiles(int threads, const BulkPlan &plan, const ArchiveStack &archives, bool replace,
                     const std::atomic<bool> &stop)
    : m_plan(plan)
    , m_archives(archives)
    , m_replace(replace)
    , m_stop(stop)
    , m_threads(threads, [this] { return next(); })
{
}

BulkFiles::~BulkFiles()
{
    // Asked before closing, so that a thread stops at its next file rather than ripping its run to
    // the end.
    halt();
    m_threads.close();
}

// A run is a stretch of the plan in one folder whose files are small, up to
// RunFiles of them or StepBytes together; the pictures of its textures, and
// the items not ripped, go with it.
std::size_t BulkFiles::runEnd(std::size_t first) const
{
    const std::vector<BulkPlan::Item> &items = m_plan.items();
    int files = 0;
    std::int64_t bytes = 0;
    std::size_t end = first;
    for (; end < items.size() && items[end].folder == items[first].folder; ++end) {
        const BulkPlan::Item &item = items[end];
        // Passed over before the limits are tested, so the picture of the 64th file still belongs
        // to this run.
        if (item.action != BulkPlan::Action::Rip || item.picture)
            continue;
        // Files of 5 MiB and 4 MiB would make 9 MiB, over the 8 MiB of StepBytes, so the second
        // starts the next run; two of 4 MiB stay together.
        if (files == RunFiles || item.entry.size > BulkExport::StepBytes
            || (files > 0 && bytes + item.entry.size > BulkExport::StepBytes))
            break;
        ++files;
        bytes += item.entry.size;
    }
    return end;
}

// The item at `first` must be one takes() accepts: it then always fits, and the returned end lies
// past it, which keeps handOutRuns() moving.
std::size_t BulkFiles::add(std::size_t first, Folder folder)
{
    auto run = std::make_unique<Run>();
    run->first = first;
    run->end = runEnd(first);
    run->folder = std::move(folder);
    // Copied now, as `run` is empty once moved into m_runs.
    const std::size_t end = run->end;
    {
        std::lock_guard lock(m_threads.lock());
        // The queue holds a bare pointer; it stays good because takeOldest() lets go of a run only
        // when it is done.
        m_queue.push_back(run.get());
    }
    m_runs.push_back(std::move(run));
    m_threads.wake();
    return end;
}

// Returns null when there are no runs or the oldest is unfinished, even if a later one is done:
// this keeps the plan's order. The wait is at most 50 ms, so callers that need every run ask
// again.
std::unique_ptr<BulkFiles::Run> BulkFiles::takeOldest(bool wait)
{
    if (m_runs.empty())
        return nullptr;
    std::unique_lock lock(m_threads.lock());
    Run &oldest = *m_runs.front();
    if (wait && !oldest.done)
        m_finished.wait_for(lock, std::chrono::milliseconds(50), [&oldest] { return oldest.done; });
    if (!oldest.done)
        return nullptr;
    // A thread does not touch a run after marking it done, so the rest needs no lock.
    lock.unlock();
    std::unique_ptr<Run> run = std::move(m_runs.front());
    m_runs.pop_front();
    return run;
}

WorkerThreads::Work BulkFiles::next()
{
    if (m_queue.empty())
        return {};
    Run *run = m_queue.front();
    m_queue.pop_front();
    auto readers = std::make_shared<std::vector<BinaryFile>>();
    // Takes over the readers of a finished run, so that archives need not be opened again for each
    // run.
    if (!m_spareReaders.empty()) {
        *readers = std::move(m_spareReaders.back());
        m_spareReaders.pop_back();
    }
    return [this, run, readers] {
        rip(*run, *readers);
        {
            std::lock_guard lock(m_threads.lock());
            // Set under the lock takeOldest() waits with, so the outcomes written before it are
            // seen whole.
            run->done = true;
            m_spareReaders.push_back(std::move(*readers));
        }
        m_finished.notify_all();
    };
}

void BulkFiles::rip(Run &run, std::vector<BinaryFile> &readers)
{
    // A run stopped early has no outcomes for the files it did not reach; BulkExport::tell()
    // matches outcomes by item and passes over those files.
    for (std::size_t index = run.first; index < run.end && !stopped(); ++index) {
        const BulkPlan::Item &item = m_plan.items()[index];
        if (item.action != BulkPlan::Action::Rip || item.picture)
            continue;
        // Readers are placed by archive number, so the first file from archive 2 makes readers 0,
        // 1 and 2.
        const std::uint8_t archive = item.entry.archive;
        FileOutcome outcome;
        try {
            // Made once per thread: each reads at a place of its own.
            while (readers.size() <= archive)
                readers.push_back(m_archives.archive(static_cast<int>(readers.size())).reader(OpenArchive::Look::File));
            outcome = ripWholeFile(m_archives, readers[archive], item, index, run.folder, m_replace);
        } catch (const IoError &error) {
            outcome.item = index;
            failed(outcome, error);
        } catch (const std::exception &error) {
            // Caught here so that the failure is told as this file's problem and the run goes on
            // with the next.
            outcome.item = index;
            outcome.problem = error.what(); // no memory for a name, say
        }
        if (outcome.ends)
            halt(); // the others need not fill a full disk further
        run.outcomes.push_back(std::move(outcome));
    }
}

} // namespace quarn
