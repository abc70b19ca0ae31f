#include "mount/picturecache.h"

#include "mount/archivefile.h"
#include "mount/picturefile.h"
#include "platform/binaryfile.h"
#include "platform/workerthreads.h"
#include "preview/stoppablerows.h"
#include "preview/texturereader.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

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
    // With every signal blocked: the signals that end the mount must reach
    // the thread that serves it. Started as pictures are wanted: the mount
    // forks into the background after the cache is made.
    , m_workers(std::make_unique<WorkerThreads>(0, [this] { return next(); }, WorkerThreads::Signals::Blocked))
{
}

PictureCache::~PictureCache()
{
    stop();
}

std::optional<std::int64_t> PictureCache::knownSize(std::uint8_t archive, std::int64_t position,
                                                    std::int64_t size) const
{
    const std::lock_guard lock(m_workers->lock());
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
    std::unique_lock lock(m_workers->lock());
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
    if (m_queue.size() > 1 || m_workers->count() >= static_cast<int>(workerCount())) {
        lock.unlock();
        m_workers->wake();
        return;
    }
    try {
        m_workers->start(1);
    } catch (const std::system_error &error) {
        if (m_workers->count() > 0)
            return; // one of them will come to it
        m_queue.pop_back();
        std::vector<Done> waiting = std::move(known.waiting);
        known.waiting.clear();
        lock.unlock();
        for (const Done &each : waiting)
            each({nullptr, error.what(), false});
        return;
    }
    lock.unlock();
    m_workers->wake();
}

std::function<void()> PictureCache::next()
{
    if (m_queue.empty())
        return {};
    const Key key = m_queue.front();
    m_queue.pop_front();
    return [this, key] { renderAndTell(key); };
}

void PictureCache::renderAndTell(const Key &key)
{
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
    std::unique_lock lock(m_workers->lock());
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
}

void PictureCache::stop()
{
    // Renders under way end at their next rows.
    m_stopping = true;
    m_workers->close();
    // Renders wanted that never began.
    std::vector<Done> waiting;
    {
        const std::lock_guard lock(m_workers->lock());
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
