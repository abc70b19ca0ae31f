#include "mount/picturecache.h"

#include "mount/archivefile.h"
#include "mount/picturefile.h"
#include "platform/binaryfile.h"
#include "preview/stoppablerows.h"
#include "preview/texturereader.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <stdexcept>
#include <system_error>

namespace quarn {

namespace {

// Pictures held after the last open of each has been closed: this many at
// most, and no more bytes than this together, so that a listing of an
// archive of many huge textures cannot fill the temporary folder.
constexpr std::size_t RecentPictures = 8;
constexpr std::int64_t RecentBytes = 64 << 20;

// A picture of more pixels than this (8192 x 8192: some 64 MB as PNG, and
// seconds to render) is refused: the sizes come from the archive, and a
// hostile one could ask for gigabytes.
constexpr std::int64_t MaxPixels = std::int64_t(8192) * 8192;

// Pictures render side by side, one a processor: two at least, so that one
// huge picture never holds up every other, and four at most, for a render
// is a processor's work for seconds and more would only crowd the machine.
std::size_t workerCount()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4);
}

} // namespace

PictureCache::PictureCache(ArchiveFile &archive)
    : m_archive(archive)
{
}

PictureCache::~PictureCache()
{
    stop();
}

std::optional<std::int64_t> PictureCache::knownSize(std::uint8_t archive, std::int64_t position,
                                                    std::int64_t size) const
{
    const std::lock_guard lock(m_mutex);
    const auto known = m_known.find({archive, position, size});
    if (known == m_known.end())
        return std::nullopt;
    if (known->second.failed)
        return 0;
    if (known->second.size < 0)
        return std::nullopt;
    return known->second.size;
}

void PictureCache::picture(std::uint8_t archive, std::int64_t position, std::int64_t size, Done done)
{
    std::unique_lock lock(m_mutex);
    if (m_stopping) {
        lock.unlock();
        done({nullptr, {}, true});
        return;
    }
    const Key key{archive, position, size};
    Known &known = m_known[key];
    if (known.failed) {
        lock.unlock();
        done({});
        return;
    }
    if (Picture held = known.held.lock()) {
        lock.unlock();
        done({std::move(held), {}, false});
        return;
    }
    known.waiting.push_back(std::move(done));
    if (known.waiting.size() > 1)
        return; // the render is wanted already
    m_queue.push_back(key);
    if (m_queue.size() <= m_idle || m_workers.size() >= workerCount()) {
        m_wanted.notify_one();
        return;
    }
    try {
        startWorker();
    } catch (const std::system_error &error) {
        if (!m_workers.empty())
            return; // one of them will come to it
        m_queue.pop_back();
        std::vector<Done> waiting = std::move(known.waiting);
        known.waiting.clear();
        lock.unlock();
        for (const Done &each : waiting)
            each({nullptr, error.what(), false});
    }
}

void PictureCache::startWorker()
{
    // With every signal blocked, which the new thread keeps: the signals
    // that end the mount must reach the thread that serves it.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        m_workers.emplace_back([this] { work(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void PictureCache::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wanted.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_idle;
        if (m_stopping)
            return;
        const Key key = m_queue.front();
        m_queue.pop_front();
        lock.unlock();

        Outcome outcome;
        bool forGood = false;
        try {
            outcome.picture = render(key);
        } catch (const StoppableRows::Stopped &) {
            outcome.stopped = true;
        } catch (const TextureError &error) {
            // The texture's own fault: for good, and told once.
            forGood = true;
            outcome.failure = error.what();
        } catch (const std::exception &error) {
            outcome.failure = error.what();
        }

        std::vector<Picture> dropped; // closed once the lock is let go
        lock.lock();
        Known &known = m_known[key];
        known.failed = forGood;
        if (outcome.picture) {
            known.size = outcome.picture->size();
            known.held = outcome.picture;
            m_recent.push_back(outcome.picture);
            m_recentBytes += known.size;
            while (m_recent.size() > RecentPictures || (m_recent.size() > 1 && m_recentBytes > RecentBytes)) {
                m_recentBytes -= m_recent.front()->size();
                dropped.push_back(std::move(m_recent.front()));
                m_recent.pop_front();
            }
        }
        std::vector<Done> waiting = std::move(known.waiting);
        known.waiting.clear();
        lock.unlock();
        for (const Done &each : waiting) {
            each(outcome);
            outcome.failure.clear();
        }
        dropped.clear();
        lock.lock();
    }
}

void PictureCache::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wanted.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    // Renders wanted that never began.
    std::vector<Done> waiting;
    {
        const std::lock_guard lock(m_mutex);
        for (const Key &key : m_queue) {
            Known &known = m_known[key];
            for (Done &each : known.waiting)
                waiting.push_back(std::move(each));
            known.waiting.clear();
        }
        m_queue.clear();
    }
    for (const Done &each : waiting)
        each({nullptr, {}, true});
}

PictureCache::Picture PictureCache::render(const Key &key)
{
    // Looked at before, so that a changed archive costs no render, and after.
    const auto checkUnchanged = [this](bool thorough) {
        if (!m_archive.unchanged(thorough))
            throw std::runtime_error("The archive changed while mounted");
    };
    checkUnchanged(false);
    // The descriptor's own file, even when the path now names another.
    TextureReader reader(BinaryFile::readerOf(m_archive.fd(key.archive)), key.position, key.size);
    if (std::int64_t(reader.width()) * reader.height() > MaxPixels)
        throw TextureError("The texture is too large to show as a picture (" + std::to_string(reader.width()) + " x "
                           + std::to_string(reader.height()) + ")");
    StoppableRows rows(reader, m_stopping);
    auto picture = std::make_shared<const PictureFile>(rows);
    checkUnchanged(true);
    return picture;
}

} // namespace quarn
