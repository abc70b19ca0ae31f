#include "export/bulkexport.h"

#include "export/exportentry.h"
#include "platform/ioerror.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

BulkExport::BulkExport(BulkPlan plan, std::string archivePath, std::string baseFolder)
    : m_plan(std::move(plan))
    , m_archivePath(std::move(archivePath))
    , m_base(std::move(baseFolder))
{
    if (m_base.empty())
        m_base = ".";
    if (!m_base.ends_with('/'))
        m_base += '/';
    m_folderMade.assign(static_cast<std::size_t>(m_plan.folderCount()), false);
    m_progress.filesTotal = m_plan.fileCount();
    m_progress.bytesTotal = m_plan.byteCount();
}

BulkExport::~BulkExport()
{
    discardCurrent();
}

void BulkExport::start()
{
    createFolders(m_base);
    struct stat st {};
    if (::stat(m_base.c_str(), &st) != 0)
        throwErrno(errno, m_base);
    if (!S_ISDIR(st.st_mode))
        throw IoError(InvalidFilename);
    if (::access(m_base.c_str(), W_OK | X_OK) != 0)
        throwErrno(errno);
    m_folderMade[0] = true;

    m_archive = BinaryFile::openRead(m_archivePath);
    m_archiveSize = m_archive.size();
    m_archiveIdentity = identityOf(m_archivePath);
}

const std::string &BulkExport::folderOnDisk(std::uint32_t folder)
{
    if (folder != m_lastFolder) {
        m_lastFolder = folder;
        m_lastFolderPath = m_base + m_plan.folderPath(folder);
        if (!m_folderMade[folder]) {
            createFolders(m_lastFolderPath);
            m_folderMade[folder] = true;
        }
    }
    return m_lastFolderPath;
}

void BulkExport::step()
{
    if (m_current) {
        // Go on with a large entry.
        const std::int64_t piece = std::min(m_current->remaining, StepBytes);
        try {
            m_archive.copyTo(m_current->file, piece);
        } catch (const IoError &error) {
            failWith(error);
            return;
        }
        m_current->remaining -= piece;
        m_progress.bytesDone += piece;
        if (m_current->remaining == 0)
            finish();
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
    const std::int64_t position = item.entry.position;
    const std::int64_t size = item.entry.size;
    if (position < 0 || position + size > m_archiveSize) {
        fail("its data runs past the end of the archive");
        return;
    }

    try {
        const std::string &folder = folderOnDisk(item.folder);
        const std::string fileName = ripFileName(item.entry);
        Current current{index, {}, folder + fileName, {}, size};
        // A temporary name of our own in the target's folder, so that the
        // final rename never crosses file systems.
        for (int attempt = 0;; ++attempt) {
            current.temporary = folder + ".quarnrip-" + std::to_string(::getpid())
                                + (attempt ? "-" + std::to_string(attempt) : "") + ".part";
            try {
                current.file = BinaryFile::createNew(current.temporary);
                break;
            } catch (const IoError &error) {
                if (error.code() != EEXIST || attempt >= 100)
                    throw;
            }
        }
        m_archive.seek(position);
        m_current.emplace(std::move(current));
    } catch (const IoError &error) {
        failWith(error);
        return;
    }
    // The first piece now; a larger entry goes on in the steps that follow.
    step();
}

void BulkExport::finish()
{
    Current &current = *m_current;
    try {
        current.file.close();
        if (!renameNoReplace(current.temporary, current.target)) {
            // Replacing a file of an earlier rip is fine; replacing the
            // archive itself is not.
            if (m_archiveIdentity && identityOf(current.target) == m_archiveIdentity) {
                fail("it is the archive itself");
                return;
            }
            replaceFile(current.temporary, current.target);
        }
    } catch (const IoError &error) {
        failWith(error);
        return;
    }
    const BulkPlan::Item &item = m_plan.items()[current.item];
    ++m_ripped;
    m_rippedBytes += item.entry.size;
    ++m_progress.filesDone;
    ++m_progress.filesRipped;
    m_current.reset();
}

void BulkExport::discardCurrent()
{
    if (!m_current)
        return;
    m_current->file = BinaryFile();
    removeFile(m_current->temporary);
    m_current.reset();
}

void BulkExport::fail(const std::string &reason)
{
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
    if (atEnd())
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
