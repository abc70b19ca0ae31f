#pragma once

#include "archive/entryrecord.h"
#include "platform/folder.h"
#include "platform/workerthreads.h"
#include "preview/pngwriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

class ArchiveStack;
class SaveFile;

// How a finished file of a rip came by its name.
enum class RipNaming { Named, IsTheArchive, Taken };

// Gives a finished file of `entry` its name: replacing a file of an earlier
// rip is fine when `replace`, replacing an archive being read never is (a
// link to it may go: the archive stays). Rewritten in place while it was
// copied, the file may hold bytes the archive never had as read: then it is
// not named, and IoError FileChanged is thrown. Throws IoError.
RipNaming nameRippedFile(SaveFile &file, const EntryRecord &entry, const ArchiveStack &archives, bool replace);

// What became of one picture.
struct PictureOutcome {
    std::size_t item = 0;
    std::string problem; // empty when written
    int systemError = 0;
    bool diskFull = false;
    bool changed = false; // the archive, while it was read
    bool stopped = false;
    bool taken = false; // its name was, and the run replaces nothing
};

// One picture of a texture: read row by row from the archive, written as
// PNG, named. Any thread may do it.
void writeRipPicture(const ArchiveStack &archives, const EntryRecord &entry, const Folder &folder,
                     const std::string &name, bool replace, const std::atomic<bool> &stop, PictureOutcome &outcome,
                     PngColours colours = PngColours::Rgb);

// Threads that write pictures while the run's own thread copies files.
class BulkPictures {
public:
    BulkPictures(int count, const ArchiveStack &archives, bool replace, const std::atomic<bool> &stop,
                 PngColours colours = PngColours::Rgb)
        : m_archives(archives)
        , m_replace(replace)
        , m_stop(stop)
        , m_colours(colours)
        , m_threads(count, [this] { return next(); })
    {
    }

    void add(std::size_t item, const EntryRecord &entry, Folder folder, std::string name)
    {
        {
            std::lock_guard lock(m_threads.lock());
            m_queue.push_back({item, entry, std::move(folder), std::move(name)});
        }
        ++m_pending;
        m_threads.wake();
    }

    // The outcomes so far; with `wait`, after at most a short wait for one.
    std::vector<PictureOutcome> take(bool wait)
    {
        std::unique_lock lock(m_threads.lock());
        if (wait && m_done.empty())
            m_finished.wait_for(lock, std::chrono::milliseconds(50), [this] { return !m_done.empty(); });
        m_pending -= static_cast<int>(m_done.size());
        return std::exchange(m_done, {});
    }

    // Pictures added whose outcomes were not taken yet.
    int pending() const { return m_pending; }

private:
    struct Job {
        std::size_t item;
        EntryRecord entry;
        Folder folder;
        std::string name;
    };

    WorkerThreads::Work next()
    {
        if (m_queue.empty())
            return {};
        auto job = std::make_shared<Job>(std::move(m_queue.front()));
        m_queue.pop_front();
        return [this, job] {
            PictureOutcome outcome;
            outcome.item = job->item;
            writeRipPicture(m_archives, job->entry, job->folder, job->name, m_replace, m_stop, outcome, m_colours);
            {
                std::lock_guard lock(m_threads.lock());
                m_done.push_back(std::move(outcome));
            }
            m_finished.notify_one();
        };
    }

    const ArchiveStack &m_archives;
    const bool m_replace;
    const std::atomic<bool> &m_stop;
    const PngColours m_colours;
    std::condition_variable m_finished;
    std::deque<Job> m_queue;
    std::vector<PictureOutcome> m_done;
    int m_pending = 0; // the owner's alone
    WorkerThreads m_threads; // last: it goes first, with the threads that use the rest
};

} // namespace quarn
