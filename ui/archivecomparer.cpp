/*
 * Compares an older archive with the one on show in a background job, and reports progress and the
 * outcome through signals. The job reads and indexes the old archive, steps the diff to its end,
 * then copies the rows into a result that outlives the diff. It returns its outcome as a function,
 * so the work itself neither stops the timer nor emits. Only a shared pair of atomic counters
 * passes between the job and progress() while it runs.
 */
#include "ui/archivecomparer.h"

#include "archive/archivestack.h"
#include "archive/rezreader.h"
#include "find/fileindex.h"
#include "platform/binaryfile.h"
#include "ui/uitext.h"
#include "ui/backgroundjob.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace quarn {

namespace {

// Often enough for the status line to move, seldom enough to cost nothing.
constexpr int ProgressMilliseconds = 100;

// The last path component in UTF-8: "/games/old.rez" gives "old.rez".
std::string fileNameOf(const std::string &path)
{
    return QFileInfo(fromLocalPath(path)).fileName().toStdString();
}

} // namespace

ArchiveComparer::ArchiveComparer(QObject *parent)
    : QObject(parent)
    , m_job(new BackgroundJob(this))
    , m_tick(new QTimer(this))
{
    m_tick->setInterval(ProgressMilliseconds);
    connect(m_tick, &QTimer::timeout, this, &ArchiveComparer::progressed);
}

ArchiveComparer::~ArchiveComparer() = default;

void ArchiveComparer::compare(const QString &oldPath, std::shared_ptr<const ArchiveStack> newer,
                              std::shared_ptr<const FileIndex> newIndex)
{
    // Each run gets its own counter, so a superseded job still finishing a step cannot write into
    // the new run's progress.
    m_counter = std::make_shared<Counter>();
    m_tick->start();
    m_job->run([this, path = QFile::encodeName(oldPath).toStdString(), newer = std::move(newer),
                  newIndex = std::move(newIndex), counter = m_counter](const std::atomic<bool> &stop) -> std::function<void()> {
        const auto fail = [this](const QString &message) -> std::function<void()> {
            return [this, message] {
                m_tick->stop();
                emit failed(message);
            };
        };
        try {
            OpenResult read = openArchive(path);
            if (read.status == OpenResult::Status::NotAnArchive)
                return fail(QString::fromUtf8(NotRezFileMessage));
            if (read.status == OpenResult::Status::Damaged)
                return fail(QString::fromStdString(read.failureMessage()));
            auto comparison = std::make_shared<Comparison>();
            comparison->older = std::move(read.archive);
            comparison->oldIndex = std::make_shared<const FileIndex>(comparison->older->sharedTree());
            comparison->newIndex = newIndex;
            IndexDiff diff(comparison->oldIndex, fileNameOf(comparison->older->path()), newIndex,
                           fileNameOf(newer->base().path()));
            // The byte total is read only after start(); until then progress() gives 0 of 0.
            diff.diff().start(comparison->older->reader(), newer->base().reader());
            counter->toCompare = diff.diff().bytesToCompare();
            while (!diff.diff().atEnd()) {
                // Checked between steps, so the step in hand is completed first. The empty
                // function means neither compared nor failed is emitted.
                if (stop)
                    return {};
                diff.diff().step();
                counter->compared = diff.diff().bytesCompared();
            }
            comparison->rows.reserve(diff.rowCount());
            comparison->paths.reserve(diff.rowCount());
            for (std::size_t i = 0; i < diff.rowCount(); ++i) {
                comparison->rows.push_back(diff.row(i));
                comparison->paths.push_back(diff.diff().path(i));
                // Keyed by row index, the same index as in rows and paths; a row without trouble
                // gets no entry. An empty error leaves just the reason, with no colon after it.
                if (const ArchiveDiff::Trouble *trouble = diff.diff().trouble(i))
                    comparison->troubles[static_cast<std::uint32_t>(i)] =
                        trouble->what + (trouble->error.empty() ? "" : ": " + trouble->error);
            }
            comparison->counts = diff.diff().counts();
            return [this, comparison] {
                m_tick->stop();
                emit compared(comparison);
            };
        } catch (const std::exception &error) {
            return fail(QString::fromLocal8Bit(error.what()));
        }
    });
}

void ArchiveComparer::stop()
{
    m_job->stop();
    m_tick->stop();
}

bool ArchiveComparer::isComparing() const
{
    return m_job->isRunning();
}

ArchiveComparer::Progress ArchiveComparer::progress() const
{
    // All zeros before the first compare(); after a run ends or is stopped, its last numbers
    // remain until the next one.
    return m_counter ? Progress{m_counter->compared, m_counter->toCompare} : Progress{};
}

} // namespace quarn
