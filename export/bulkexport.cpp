#include "export/bulkexport.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkfiles.h"
#include "export/bulkpictures.h"
#include "export/existingfiles.h"
#include "export/exportentry.h"
#include "export/piecedfile.h"
#include "export/ripfolders.h"
#include "export/ripreaders.h"
#include "platform/ioerror.h"
#include "platform/workerthreads.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quarn {

BulkExport::BulkExport(BulkPlan plan, std::shared_ptr<const OpenArchive> archive, std::string baseFolder)
    : BulkExport(std::move(plan), std::make_shared<const ArchiveStack>(std::move(archive)), std::move(baseFolder))
{
}

BulkExport::BulkExport(BulkPlan plan, std::shared_ptr<const ArchiveStack> archives, std::string baseFolder)
    : m_plan(std::move(plan))
    , m_archives(std::move(archives))
    , m_base(baseFolder.empty() ? std::string(".") : std::move(baseFolder))
    , m_tally(m_plan)
{
    if (!m_base.ends_with('/'))
        m_base += '/';
}

std::vector<std::size_t> BulkExport::existingTargets(const BulkPlan &plan, const std::string &baseFolder)
{
    return existingFiles(plan, baseFolder);
}

BulkExport::~BulkExport()
{
    m_stopRequested = true;
    m_files.reset();
    m_pictures.reset();
    discardCurrent();
}

void BulkExport::start()
{
    m_tally.setExistingIsProblem(m_existing == Existing::Keep);
    Folder base = Folder::openCreating(m_base);
    if (::faccessat(base.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        throwErrno(errno);
    m_folders.emplace(m_plan, std::move(base));
    m_readers.emplace(*m_archives);

    int threads = m_pictureThreads;
    if (threads < 0)
        threads = WorkerThreads::processors();
    const bool anyPicture = std::any_of(m_plan.items().begin(), m_plan.items().end(),
                                        [](const BulkPlan::Item &item) { return item.picture; });
    if (threads > 0 && anyPicture)
        m_pictures = std::make_unique<BulkPictures>(threads, *m_archives, m_existing == Existing::Replace,
                                                      m_stopRequested, m_pictureColours);

    const int fileThreads = m_fileThreads < 0 ? BulkFiles::defaultThreads(m_plan) : m_fileThreads;
    if (fileThreads > 0)
        m_files = std::make_unique<BulkFiles>(fileThreads, m_plan, *m_archives, m_existing == Existing::Replace,
                                              m_stopRequested);
}

bool BulkExport::atEnd() const
{
    return m_next >= m_plan.items().size() && !m_current && (!m_pictures || m_pictures->pending() == 0)
           && (!m_files || m_files->pending() == 0);
}

void BulkExport::step()
{
    if (m_stopRequested.load(std::memory_order_relaxed)) {
        cancel();
        return;
    }
    collectPictures(false);
    if (m_current) {
        // Go on with a large entry.
        try {
            m_tally.copied(m_current->copyPiece(StepBytes));
        } catch (const IoError &error) {
            failWith(error);
            return;
        }
        if (m_current->whole())
            finishFile();
        return;
    }

    if (m_files) {
        handOutRuns();
        // What comes next is not for a run (a large file, a picture on
        // its own) once every run before it has been told.
        if (m_files->pending() > 0) {
            collectRuns();
            return;
        }
    }

    while (m_next < m_plan.items().size()) {
        const std::size_t index = m_next;
        const BulkPlan::Item &item = m_plan.items()[index];
        if (item.action != BulkPlan::Action::Rip) {
            ++m_next;
            continue;
        }
        if (m_files && BulkFiles::takes(item)) {
            handOutRuns();
            if (m_files->pending() > 0)
                return;
        }
        ++m_next;
        begin(item, index);
        return;
    }
    collectPictures(true);
}

void BulkExport::lookAtArchive()
{
    if (m_readers->foundChanged())
        stopFor(IoError(FileChanged));
}

void BulkExport::begin(const BulkPlan::Item &item, std::size_t index)
{
    lookAtArchive();
    m_currentItem = index;
    m_currentPath = m_plan.internalPath(item);
    if (item.picture) {
        try {
            beginPicture(item, index, m_folders->open(item.folder));
        } catch (const IoError &error) {
            failWith(error);
        }
        return;
    }

    m_lastTextureFailed = false;
    const std::int64_t position = item.entry.position;
    const std::int64_t size = item.entry.size;
    if (!m_archives->archiveOf(item.entry).holds(position, size)) {
        m_lastTextureFailed = true;
        fail(position < 0 ? ripReason::DataBeforeArchive : ripReason::DataPastEnd);
        return;
    }
    if (size <= StepBytes) {
        const Folder *folder = nullptr;
        try {
            folder = &m_folders->open(item.folder);
        } catch (const IoError &error) {
            m_lastTextureFailed = true;
            failWith(error);
            return;
        }
        account(ripWholeFile(*m_archives, m_readers->of(item.entry), item, index, *folder,
                             m_existing == Existing::Replace));
        if (m_endedBy)
            stopFor(IoError(*m_endedBy));
        return;
    }
    try {
        const Folder &folder = m_folders->open(item.folder);
        if (m_existing != Existing::Replace && nameTaken(folder, ripFileName(item.entry))) {
            m_tally.leftAlone(index);
            return;
        }
        m_current.emplace(index, item.entry, folder, m_readers->of(item.entry));
    } catch (const IoError &error) {
        m_lastTextureFailed = true;
        failWith(error);
        return;
    }
    // The first piece now; a larger entry goes on in the steps that follow.
    step();
}

// A picture comes after its texture, once the texture is told: whether it
// failed decides whether the picture is tried.
void BulkExport::beginPicture(const BulkPlan::Item &item, std::size_t index, const Folder &folder)
{
    if (m_lastTextureFailed) {
        // Its texture was told already; the picture would fail the same way.
        m_tally.passed();
        return;
    }
    const std::string name = BulkPlan::fileName(item);
    if (m_existing != Existing::Replace && nameTaken(folder, name)) {
        m_tally.leftAlone(index);
        return;
    }
    if (m_pictures) {
        m_pictures->add(index, item.entry, folder.duplicate(), name);
        return;
    }
    PictureOutcome outcome;
    outcome.item = index;
    writeRipPicture(*m_archives, item.entry, folder, name, m_existing == Existing::Replace, m_stopRequested, outcome,
                    m_pictureColours);
    count(outcome);
}

void BulkExport::handOutRuns()
{
    while (m_files->hasRoom() && m_next < m_plan.items().size() && BulkFiles::takes(m_plan.items()[m_next])) {
        lookAtArchive();
        Folder folder;
        try {
            folder = m_folders->open(m_plan.items()[m_next].folder).duplicate();
        } catch (const IoError &) {
            return; // the first file tells it, on this thread, once the runs before it are told
        }
        m_next = m_files->add(m_next, std::move(folder));
    }
}

// Tells the runs that have ended, oldest first, after a short wait for the
// oldest when none has; hands out a new run for each.
void BulkExport::collectRuns()
{
    bool wait = true;
    while (std::unique_ptr<BulkFiles::Run> run = m_files->takeOldest(wait)) {
        wait = false;
        tell(run->outcomes, run->first, run->end, run->folder);
        if (m_endedBy)
            stopFor(IoError(*m_endedBy));
        handOutRuns();
    }
}

// What became of the files [first, end) of the plan, which a run ripped in
// `folder`: each file told in order, each picture begun once its texture is.
void BulkExport::tell(const std::vector<FileOutcome> &outcomes, std::size_t first, std::size_t end,
                      const Folder &folder)
{
    std::optional<IoError> picturesEnded;
    auto outcome = outcomes.begin();
    for (std::size_t index = first; index < end; ++index) {
        const BulkPlan::Item &item = m_plan.items()[index];
        if (item.action != BulkPlan::Action::Rip)
            continue;
        if (!item.picture) {
            if (outcome != outcomes.end() && outcome->item == index)
                account(*outcome++);
            continue;
        }
        if (m_stopRequested.load(std::memory_order_relaxed))
            continue;
        m_currentItem = index;
        try {
            beginPicture(item, index, folder);
        } catch (const IoError &error) {
            // The run has ended (stopFor()); the files of this run are still told.
            picturesEnded = error;
        }
    }
    if (picturesEnded)
        throw *picturesEnded;
}

void BulkExport::account(const FileOutcome &outcome)
{
    m_currentPath = m_plan.internalPath(m_plan.items()[outcome.item]);
    m_lastTextureFailed = outcome.result == FileOutcome::Result::Failed;
    m_tally.tell(outcome, m_currentPath);
    // A run already stopping ends with what stopped it.
    if (outcome.ends && !m_endedBy && !m_stopRequested.load(std::memory_order_relaxed))
        m_endedBy = outcome.ends;
}

// Waits for the runs handed out, which stop before their next file, and
// tells what they did; begins no picture.
void BulkExport::drainRuns()
{
    if (!m_files)
        return;
    m_files->halt();
    while (m_files->pending() > 0)
        if (std::unique_ptr<BulkFiles::Run> run = m_files->takeOldest(true))
            tell(run->outcomes, run->first, run->end, run->folder);
}

void BulkExport::collectPictures(bool wait)
{
    if (!m_pictures || m_pictures->pending() == 0)
        return;
    for (const PictureOutcome &outcome : m_pictures->take(wait))
        count(outcome);
}

void BulkExport::count(const PictureOutcome &outcome)
{
    if (!m_tally.tell(outcome))
        return;
    if (outcome.diskFull)
        stopFor(IoError(DiskFull)); // as when a file fills the disk
    if (outcome.changed)
        stopFor(IoError(FileChanged)); // as when a file is read from a changed archive
}

void BulkExport::finishFile()
{
    const BulkPlan::Item &item = m_plan.items()[m_current->item()];
    try {
        switch (m_current->name(*m_archives, m_existing == Existing::Replace)) {
        case RipNaming::Named: break;
        case RipNaming::IsTheArchive:
            m_lastTextureFailed = true;
            fail(ripReason::IsTheArchive);
            return;
        case RipNaming::Taken:
            m_tally.leftAlone(m_current->item());
            discardCurrent();
            return;
        }
    } catch (const IoError &error) {
        m_lastTextureFailed = true;
        failWith(error);
        return;
    }
    m_tally.ripped(m_currentPath, item.entry.size);
    m_current.reset();
}

void BulkExport::discardCurrent()
{
    m_current.reset();
}

void BulkExport::fail(const std::string &reason, int systemError)
{
    m_tally.failed(m_currentItem, reason, systemError);
    discardCurrent();
}

void BulkExport::failWith(const IoError &error)
{
    fail(error.what(), error.systemError());
    if (error.code() == DiskFull || error.code() == FileChanged)
        stopFor(error);
}

void BulkExport::stopFor(const IoError &error)
{
    m_tally.stoppedBy(error);
    m_next = m_plan.items().size();
    m_stopRequested = true;
    m_pictures.reset();
    drainRuns();
    discardCurrent();
    throw error;
}

void BulkExport::cancel()
{
    if (atEnd() && !m_stopRequested)
        return;
    m_stopRequested = true;
    m_pictures.reset(); // each thread removes the picture in hand
    drainRuns(); // the files its threads finished are told
    m_tally.cancelled();
    discardCurrent();
    m_next = m_plan.items().size();
}

} // namespace quarn
