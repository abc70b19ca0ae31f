#pragma once

#include "export/bulkplan.h"
#include "platform/binaryfile.h"
#include "platform/folder.h"
#include "platform/ioerror.h"
#include "platform/workerthreads.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class ArchiveStack;

// What became of one file of a rip that was copied whole.
struct FileOutcome {
    enum class Result : std::uint8_t {
        Ripped, // written whole and named
        Taken,  // its name was, and the run replaces nothing
        Failed, // told in `problem`
    };
    std::size_t item = 0;
    Result result = Result::Failed;
    std::string problem;
    int systemError = 0;
    std::optional<IoError> ends; // a full disk or a changed archive: the run ends with it
};

// Rips the file item `index` of a plan, which is not a picture, whole: from
// `reader` (a reader of the archive it comes from, positioned anywhere) into
// `folder`, created unnamed and named once complete. Any thread may do it,
// each with its own reader. Never throws IoError: what went wrong is told.
FileOutcome ripWholeFile(const ArchiveStack &archives, BinaryFile &reader, const BulkPlan::Item &item,
                         std::size_t index, const Folder &folder, bool replace);

// Threads that rip runs of small files side by side, each run a stretch of
// the plan in one folder (file creation in a folder is one at a time in the
// kernel: threads in folders of their own do not wait on each other). Runs
// come back in the order they were added, whatever order they end in, so
// the owner tells every file in the plan's order. A run leaves its
// pictures to the owner: it reports whether their textures were written.
class BulkFiles {
public:
    struct Run {
        std::size_t first = 0; // the plan's items [first, end)
        std::size_t end = 0;
        Folder folder; // the run's own handle on it
        std::vector<FileOutcome> outcomes; // of the files done, in order; the rest were stopped
        bool done = false; // under the threads' lock
    };

    // Whether `item` is ripped in a run: a file, not a picture, of at most
    // BulkExport::StepBytes. A run starts at such an item.
    static bool takes(const BulkPlan::Item &item);
    // The threads a rip of `plan` has when not told: as many as this
    // process has processors, when the plan has more files than one run
    // takes and there is more than one; else none.
    static int defaultThreads(const BulkPlan &plan);

    // `stop` is looked at before each file; so is halt().
    BulkFiles(int threads, const BulkPlan &plan, const ArchiveStack &archives, bool replace,
              const std::atomic<bool> &stop);
    ~BulkFiles();
    BulkFiles(const BulkFiles &) = delete;
    BulkFiles &operator=(const BulkFiles &) = delete;

    // Whether another run may be added: a few per thread are, so that none
    // waits for the next while the oldest, which is told first, is in hand.
    bool hasRoom() const { return pending() < m_threads.count() * RunsPerThread; }
    // Adds the run that starts at the plan's item `first`, which takes(),
    // to be ripped in `folder`; returns the end of its items.
    std::size_t add(std::size_t first, Folder folder);
    // Runs added and not taken back.
    int pending() const { return static_cast<int>(m_runs.size()); }
    // The oldest run added, once done; with `wait`, after at most a short
    // wait for it. Null when it is not done yet.
    std::unique_ptr<Run> takeOldest(bool wait);
    // Every thread stops before its next file; a file in hand is finished
    // or removed, never left half.
    void halt() { m_halted.store(true, std::memory_order_relaxed); }

private:
    static constexpr int RunsPerThread = 4;

    std::size_t runEnd(std::size_t first) const;
    WorkerThreads::Work next();
    void rip(Run &run, std::vector<BinaryFile> &readers);
    bool stopped() const
    {
        return m_stop.load(std::memory_order_relaxed) || m_halted.load(std::memory_order_relaxed);
    }

    const BulkPlan &m_plan;
    const ArchiveStack &m_archives;
    const bool m_replace;
    const std::atomic<bool> &m_stop;
    std::atomic<bool> m_halted = false;
    std::condition_variable m_finished;
    std::deque<std::unique_ptr<Run>> m_runs; // added, in order; the owner's alone
    std::deque<Run *> m_queue; // not started yet
    std::vector<std::vector<BinaryFile>> m_spareReaders; // one set per thread at work, kept between runs
    WorkerThreads m_threads; // last: it goes first, with the threads that use the rest
};

} // namespace quarn
