#include "export/bulkexport.h"

#include "export/exportentry.h"
#include "platform/ioerror.h"
#include "platform/savefile.h"
#include "preview/pngwriter.h"
#include "preview/texturereader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {

// Folders held open at most, from the base down; deeper ones are opened
// from the deepest held one when needed.
constexpr std::size_t HeldFolders = 64;

// A picture's rows, read until the run is asked to stop.
class StoppableRows : public PictureRows {
public:
    struct Stopped {};

    StoppableRows(PictureRows &rows, const std::atomic<bool> &stop)
        : m_rows(rows)
        , m_stop(stop)
    {
    }
    int width() const override { return m_rows.width(); }
    int height() const override { return m_rows.height(); }
    void readRow(std::uint8_t *rgb) override
    {
        if (m_stop.load(std::memory_order_relaxed))
            throw Stopped();
        m_rows.readRow(rgb);
    }

private:
    PictureRows &m_rows;
    const std::atomic<bool> &m_stop;
};

} // namespace

struct BulkExport::Current {
    std::size_t item;
    SaveFile file;
    std::int64_t remaining;
};

BulkExport::BulkExport(BulkPlan plan, std::string archivePath, std::string baseFolder)
    : m_plan(std::move(plan))
    , m_archivePath(std::move(archivePath))
    , m_base(std::move(baseFolder))
{
    if (m_base.empty())
        m_base = ".";
    if (!m_base.ends_with('/'))
        m_base += '/';
    m_progress.filesTotal = m_plan.fileCount();
    m_progress.bytesTotal = m_plan.byteCount();
}

BulkExport::~BulkExport()
{
    discardCurrent();
}

void BulkExport::start()
{
    Folder base = Folder::openCreating(m_base);
    if (::faccessat(base.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        throwErrno(errno);
    m_folders.push_back({0, std::move(base)});

    m_archive = BinaryFile::openRead(m_archivePath);
    m_archiveSize = m_archive.size();
    m_archiveIdentity = identityOf(m_archivePath);
}

const Folder &BulkExport::folderOnDisk(std::uint32_t folder)
{
    if (m_folders.back().folder == folder)
        return m_folders.back().handle;

    // The way down from the base; m_folders[i] stands for chain[i - 1] as
    // far as the two agree.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t f = folder; f != 0; f = m_plan.folderParent(f))
        chain.push_back(f);
    std::reverse(chain.begin(), chain.end());
    std::size_t keep = 1;
    while (keep < m_folders.size() && keep - 1 < chain.size() && m_folders[keep].folder == chain[keep - 1])
        ++keep;
    m_folders.resize(keep);

    // From the deepest folder held open down to where the way goes on.
    std::size_t from = keep - 1;
    while (!m_folders[from].handle.isOpen())
        --from;
    Folder walked;
    const Folder *at = &m_folders[from].handle;
    for (std::size_t level = from + 1; level < keep; ++level) {
        walked = at->child(m_plan.folderName(m_folders[level].folder));
        at = &walked;
    }
    for (std::size_t i = keep - 1; i < chain.size(); ++i) {
        Folder opened = at->child(m_plan.folderName(chain[i]));
        if (m_folders.size() > HeldFolders)
            m_folders.back().handle = Folder();
        m_folders.push_back({chain[i], std::move(opened)});
        at = &m_folders.back().handle;
    }
    if (!m_folders.back().handle.isOpen())
        m_folders.back().handle = std::move(walked);
    return m_folders.back().handle;
}

void BulkExport::step()
{
    if (m_stopRequested.load(std::memory_order_relaxed)) {
        cancel();
        return;
    }
    if (m_current) {
        // Go on with a large entry.
        const std::int64_t piece = std::min(m_current->remaining, StepBytes);
        try {
            m_archive.copyTo(m_current->file.file(), piece);
        } catch (const IoError &error) {
            failWith(error);
            return;
        }
        m_current->remaining -= piece;
        m_progress.bytesDone += piece;
        if (m_current->remaining == 0)
            finishFile();
        return;
    }

    while (m_next < m_plan.items().size()) {
        const std::size_t index = m_next++;
        const BulkPlan::Item &item = m_plan.items()[index];
        if (item.action != BulkPlan::Action::Rip)
            continue;
        begin(item, index);
        return;
    }
}

void BulkExport::begin(const BulkPlan::Item &item, std::size_t index)
{
    m_currentPath = m_plan.internalPath(item);
    m_inPicture = item.picture;
    if (item.picture && m_lastTextureFailed) {
        // Its texture was told already; the picture would fail the same way.
        ++m_progress.filesDone;
        return;
    }
    if (!item.picture)
        m_lastTextureFailed = false;
    const std::int64_t position = item.entry.position;
    const std::int64_t size = item.entry.size;
    if (!item.picture && (position < 0 || position + size > m_archiveSize)) {
        fail("its data runs past the end of the archive");
        return;
    }

    try {
        const Folder &folder = folderOnDisk(item.folder);
        if (item.picture) {
            writePicture(item, folder);
            return;
        }
        m_current = std::make_unique<Current>(Current{index, SaveFile(folder, ripFileName(item.entry)), size});
        m_archive.seek(position);
    } catch (const IoError &error) {
        failWith(error);
        return;
    }
    // The first piece now; a larger entry goes on in the steps that follow.
    step();
}

void BulkExport::writePicture(const BulkPlan::Item &item, const Folder &folder)
{
    SaveFile file(folder, BulkPlan::fileName(item));
    try {
        TextureReader texture = TextureReader::fromArchive(m_archivePath, item.entry);
        StoppableRows rows(texture, m_stopRequested);
        writePng(rows, file);
    } catch (const StoppableRows::Stopped &) {
        return; // the caller cancels next; the unnamed file goes with `file`
    } catch (const IoError &) {
        throw;
    } catch (const std::exception &error) {
        // Not a picture (no pixels, too short): told, and the run goes on.
        fail(error.what());
        return;
    }
    name(file);
}

void BulkExport::name(SaveFile &file)
{
    if (!file.commitIfNew()) {
        // Replacing a file of an earlier rip is fine; replacing the archive
        // itself is not. A link to it may go: the archive stays.
        struct stat there {};
        if (m_archiveIdentity && ::fstatat(file.folderFd(), file.name().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
            && FileIdentity{static_cast<std::uint64_t>(there.st_dev), static_cast<std::uint64_t>(there.st_ino)}
                   == *m_archiveIdentity) {
            fail("it is the archive itself");
            return;
        }
        file.commit();
    }
    ++m_ripped;
    ++m_progress.filesDone;
    ++m_progress.filesRipped;
}

void BulkExport::finishFile()
{
    const BulkPlan::Item &item = m_plan.items()[m_current->item];
    try {
        const int before = m_ripped;
        name(m_current->file);
        if (m_ripped != before)
            m_rippedBytes += item.entry.size;
    } catch (const IoError &error) {
        failWith(error);
        return;
    }
    m_current.reset();
}

void BulkExport::discardCurrent()
{
    m_current.reset();
}

void BulkExport::fail(const std::string &reason)
{
    if (!m_inPicture)
        m_lastTextureFailed = true;
    m_failures.push_back({m_currentPath, reason});
    ++m_progress.filesDone;
    discardCurrent();
}

void BulkExport::failWith(const IoError &error)
{
    fail(error.what());
    if (error.code() == DiskFull) {
        m_stoppedBy = error.what();
        m_next = m_plan.items().size();
        throw error;
    }
}

void BulkExport::cancel()
{
    if (atEnd() && !m_stopRequested)
        return;
    m_cancelled = true;
    m_cancelledFiles = m_progress.filesTotal - m_progress.filesDone;
    discardCurrent();
    m_next = m_plan.items().size();
}

BulkExport::Summary BulkExport::summary() const
{
    Summary summary;
    summary.ripped = m_ripped;
    summary.rippedBytes = m_rippedBytes;
    summary.cancelled = m_cancelled;
    summary.cancelledFiles = m_cancelledFiles;
    summary.stoppedBy = m_stoppedBy;
    summary.problems = m_plan.refusedDirectories();
    for (const BulkPlan::Item &item : m_plan.items()) {
        if (item.action == BulkPlan::Action::NotAFile)
            ++summary.notFiles;
        else if (item.action != BulkPlan::Action::Rip)
            summary.problems.push_back({m_plan.internalPath(item), m_plan.reasonFor(item)});
    }
    summary.problems.insert(summary.problems.end(), m_failures.begin(), m_failures.end());
    return summary;
}

} // namespace quarn
