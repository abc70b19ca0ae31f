#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class ArchiveFile;
class PictureFile;
class WorkerThreads;

// The PNG pictures of a mount's textures, each known by where its texture's
// bytes lie, so that any number of entries of the same bytes share one. A
// picture is rendered on a worker thread of the cache's own when first
// wanted, while the mount goes on answering, into a file (PictureFile), not
// memory. It is held while anyone holds it (an open file does); the last
// few are held a little longer, so that the stat before an open and the open
// render once. Its size is remembered for good, and so is a texture that
// cannot be a picture. Any thread may ask.
class PictureCache {
public:
    using Picture = std::shared_ptr<const PictureFile>;

    // What asking for a picture comes to.
    struct Outcome {
        Picture picture; // null when there is none
        // Why there is none: told to the first asker only, empty for the rest.
        std::string failure;
        // None since the cache stopped: the mount is ending.
        bool stopped = false;
    };
    using Done = std::function<void(const Outcome &outcome)>;

    // Pictures are read through `archive`'s descriptor, so they are of the
    // mounted file whatever its path names now.
    explicit PictureCache(ArchiveFile &archive);
    ~PictureCache();
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The size in bytes of the picture of the texture whose `size` bytes
    // start at `position` of `archive` (see ArchiveFile), when known without
    // rendering: 0 for a texture that cannot be a picture.
    std::optional<std::int64_t> knownSize(std::uint8_t archive, std::int64_t position, std::int64_t size) const;

    // Hands `done` the picture of that texture: at once, on this thread,
    // when it is held or cannot be had; otherwise on a worker thread once it
    // is rendered. Whoever asks for the same bytes meanwhile waits for that
    // render alone.
    void picture(std::uint8_t archive, std::int64_t position, std::int64_t size, Done done);

    // Abandons the renders under way, hands everyone waiting an outcome of
    // `stopped`, and ends the workers; later askers are told the same at
    // once. Called before whatever the waiting answer through goes away.
    void stop();

private:
    struct Key {
        std::uint8_t archive;
        std::int64_t position;
        std::int64_t size;
        auto operator<=>(const Key &) const = default;
    };
    struct Known {
        std::int64_t size = -1; // -1 until rendered
        bool failed = false;
        std::weak_ptr<const PictureFile> held;
        std::vector<Done> waiting; // not empty while a render is wanted or under way
    };

    // The next render wanted, under the workers' lock.
    std::function<void()> next();
    void renderAndTell(const Key &key);
    Picture render(const Key &key);

    ArchiveFile &m_archive;
    std::map<Key, Known> m_known;
    std::deque<Key> m_queue; // renders wanted, not yet begun
    std::deque<Picture> m_recent;
    std::int64_t m_recentBytes = 0;
    std::atomic<bool> m_stopping = false;
    std::unique_ptr<WorkerThreads> m_workers; // last: it goes first, with the threads that use the rest
};

} // namespace quarn
