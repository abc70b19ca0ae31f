/*
 * Makes thumbnails on one worker thread and hands them to the thread this object lives in.
 * thumbnail() answers from m_images or queues a job; the worker takes jobs through next(), and
 * each result comes back to store() by a queued call. The queue, m_making, the archives and the
 * generation are shared under the threads' lock. m_images is read and filled without it, so
 * thumbnail() belongs on the object's own thread.
 */
#include "ui/thumbnailcache.h"

#include "archive/archivestack.h"
#include "platform/ioerror.h"
#include "platform/workerthreads.h"
#include "preview/picturescaler.h"
#include "preview/texturereader.h"
#include "ui/application.h"

#include <algorithm>

namespace quarn {

namespace {

// Requests beyond these were for pictures scrolled past long ago.
constexpr std::size_t MostQueued = 512;

// About 40 MB of thumbnails: several screens of them.
constexpr int CachedKilobytes = 40 * 1024;

} // namespace

ThumbnailCache::ThumbnailCache(QObject *parent)
    : QObject(parent)
    , m_images(CachedKilobytes)
    , m_threads(std::make_unique<WorkerThreads>(1, [this] { return next(); }))
{
}

// Defined here, where WorkerThreads is a complete type, as its unique_ptr needs.
ThumbnailCache::~ThumbnailCache() = default;

void ThumbnailCache::setArchives(std::shared_ptr<const ArchiveStack> archives)
{
    std::lock_guard lock(m_threads->lock());
    m_archives = std::move(archives);
    // A job already running cannot be recalled; the new number makes store() drop its result.
    ++m_generation;
    m_queue.clear();
    m_making.clear();
    m_images.clear();
}

QImage ThumbnailCache::thumbnail(std::uint32_t key, const EntryRecord &entry)
{
    if (const QImage *image = m_images.object(key))
        return *image;
    {
        std::lock_guard lock(m_threads->lock());
        if (m_making.contains(key))
            return {};
        const auto queued = std::find_if(m_queue.begin(), m_queue.end(), [key](const Job &job) { return job.key == key; });
        if (queued != m_queue.end())
            m_queue.erase(queued);
        m_queue.push_front({key, entry});
        // The request dropped gets no ready(); it is queued afresh if thumbnail() is asked for it
        // again.
        if (m_queue.size() > MostQueued)
            m_queue.pop_back();
    }
    m_threads->wake();
    return {};
}

std::function<void()> ThumbnailCache::next()
{
    if (m_queue.empty())
        return {};
    const Job job = m_queue.front();
    m_queue.pop_front();
    m_making.insert(job.key);
    // The job takes its own copies under the lock, so a later setArchives() neither closes its
    // archives nor changes its generation.
    return [this, job, archives = m_archives, generation = m_generation] {
        QImage image;
        QString problem;
        try {
            if (!archives)
                return;
            TextureReader rows = TextureReader::fromArchive(archives->archiveOf(job.entry), job.entry);
            const RgbImage small = scaledToFit(rows, Size);
            image = QImage(small.width, small.height, QImage::Format_RGB888);
            // Copied row by row because QImage pads each line to 4 bytes: 95 pixels take 285 bytes
            // but 288 in the image.
            for (int y = 0; y < small.height; ++y)
                std::copy_n(small.pixels.data() + std::size_t(y) * small.width * 3, std::size_t(small.width) * 3,
                            image.scanLine(y));
        } catch (const TextureError &) {
            // No picture to be had: the grid shows the type's icon instead.
        } catch (const IoError &error) {
            if (error.code() == FileChanged)
                problem = QString::fromStdString(error.what());
            // Otherwise the texture's data is not all there: no picture either.
        } catch (...) {
            problem = errorMessage(std::current_exception());
        }
        QMetaObject::invokeMethod(
            this, [this, generation, key = job.key, image, problem] { store(generation, key, image, problem); },
            Qt::QueuedConnection);
    };
}

void ThumbnailCache::store(std::uint64_t generation, std::uint32_t key, const QImage &image, const QString &problem)
{
    {
        std::lock_guard lock(m_threads->lock());
        // m_making is left alone here: it now belongs to the new archives, where the same key may
        // be in the making.
        if (generation != m_generation)
            return;
        m_making.erase(key);
    }
    // The cost is in kilobytes: 96 x 96 pixels of 3 bytes are 27648 bytes, so 27. A null image
    // costs 1 and keeps the texture from being tried again.
    m_images.insert(key, new QImage(image), std::max<int>(1, static_cast<int>(image.sizeInBytes() / 1024)));
    emit ready(key);
    if (!problem.isEmpty())
        emit failed(problem);
}

} // namespace quarn
