#pragma once

#include "archive/entryrecord.h"

#include <QCache>
#include <QImage>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>

namespace quarn {

class ArchiveStack;
class WorkerThreads;

// Thumbnails of an archive's DTX textures, at most Size x Size pixels with
// their aspect kept, decoded on a thread of their own and kept for the
// next time. Asking never waits: a thumbnail not made yet is queued, the
// one asked for last first (what is on show now), and ready() tells when it
// is there. Old requests that no one came back for fall off the queue.
class ThumbnailCache : public QObject {
    Q_OBJECT

public:
    static constexpr int Size = 96;

    explicit ThumbnailCache(QObject *parent = nullptr);
    ~ThumbnailCache() override;

    // Forgets every thumbnail and everything queued: the textures are those
    // of `archives` from now on, each read from the archive it comes from.
    void setArchives(std::shared_ptr<const ArchiveStack> archives);

    // The thumbnail of `entry`, known by `key`; a null image while it is
    // being made (ready() follows) or when the texture cannot be one.
    QImage thumbnail(std::uint32_t key, const EntryRecord &entry);

signals:
    void ready(std::uint32_t key);
    // A thumbnail could not be made for a reason other than its texture's
    // (the archive changed on disk, ...): the status line's text.
    void failed(const QString &problem);

private:
    struct Job {
        std::uint32_t key;
        EntryRecord entry;
    };
    // The next thumbnail to make, under the threads' lock.
    std::function<void()> next();
    void store(std::uint64_t generation, std::uint32_t key, const QImage &image, const QString &problem);

    QCache<std::uint32_t, QImage> m_images; // a null image: tried, and it is none
    std::deque<Job> m_queue; // the next first
    std::unordered_set<std::uint32_t> m_making; // in the worker's hands, or made and on their way
    std::shared_ptr<const ArchiveStack> m_archives;
    std::uint64_t m_generation = 0; // of the archive; results of an earlier one are dropped
    std::unique_ptr<WorkerThreads> m_threads; // last: it goes first, with the thread that uses the rest
};

} // namespace quarn
