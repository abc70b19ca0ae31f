#include "search/contentsearch.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "archive/pathkey.h"
#include "platform/ioerror.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <tuple>

namespace quarn {

// One read of an archive and the search it serves: the files
// m_order[begin, end) whole, or (from >= 0) the match starts [from, to) of
// the large file m_order[begin]. The read is `length` bytes at `start`.
struct ContentSearch::Run {
    std::size_t begin;
    std::size_t end;
    int archive;
    std::int64_t start;
    std::int64_t length;
    std::int64_t from = -1;
    std::int64_t to = 0;
};

// What a run found, for the caller's thread to write down in run order.
struct ContentSearch::Finding {
    struct Count {
        std::int64_t count = 0;
        std::int64_t first = -1;
    };
    std::vector<Count> counts; // of m_order[run.begin + i]
    std::vector<Match> matches;
    std::string contexts;
    bool failed = false;
    std::string error;
    int systemError = 0;
    // MaxMatchesPerRun reached: the run stopped at the file m_order[cutAt],
    // whose match starts before cutDone are searched.
    bool cut = false;
    std::size_t cutAt = 0;
    std::int64_t cutDone = 0;
};

ContentSearch::ContentSearch(SearchPattern pattern, std::shared_ptr<const ArchiveStack> archives,
                             std::vector<EntryRecord> files, Detail detail)
    : m_pattern(std::move(pattern))
    , m_archives(std::move(archives))
    , m_detail(detail)
{
    m_files.reserve(files.size());
    for (const EntryRecord &entry : files) {
        m_files.emplace_back();
        m_files.back().entry = entry;
    }
}

ContentSearch::~ContentSearch() = default;

void ContentSearch::start()
{
    const auto patternLength = static_cast<std::int64_t>(m_pattern.bytes().size());
    m_readers.clear();
    m_readers.resize(static_cast<std::size_t>(m_archives->count()));
    m_archiveSizes.assign(m_readers.size(), -1);
    m_settled.clear();
    m_order.clear();
    std::int64_t largestArchive = 0;
    for (std::uint32_t f = 0; f < m_files.size(); ++f) {
        const EntryRecord &entry = m_files[f].entry;
        const auto archive = static_cast<std::size_t>(entry.archive);
        if (m_archiveSizes[archive] < 0)
            m_archiveSizes[archive] = m_archives->archive(entry.archive).identity().size;
        if (entry.position < 0 || entry.size < 0
            || std::int64_t(entry.position) + entry.size > m_archiveSizes[archive]) {
            settle(f, Status::Outside);
            continue;
        }
        if (entry.size < patternLength) {
            settle(f, Status::Searched);
            continue;
        }
        if (!m_readers[archive].isOpen()) {
            m_readers[archive] = m_archives->archive(entry.archive).reader();
            largestArchive = std::max(largestArchive, m_archiveSizes[archive]);
        }
        m_order.push_back(f);
        m_bytesToRead += entry.size;
    }
    std::sort(m_order.begin(), m_order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const EntryRecord &x = m_files[a].entry;
        const EntryRecord &y = m_files[b].entry;
        return std::tie(x.archive, x.position, x.size, a) < std::tie(y.archive, y.position, y.size, b);
    });
    if (m_order.empty())
        return;
    // A read never reaches outside its archive, nor past a part's length
    // with the pattern's and the context's overlap.
    const std::int64_t partBytes = std::max(RunBytes, patternLength);
    m_bufferSize = static_cast<std::size_t>(std::min(partBytes + patternLength - 1 + 2 * ContextBytes, largestArchive));
    m_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    m_buffers.clear();
    const unsigned perThread = m_pattern.ignoresCase() ? 2 : 1;
    for (unsigned i = 0; i < 2 * m_threads; ++i)
        m_buffers.push_back(i % 2 < perThread ? std::make_unique_for_overwrite<char[]>(m_bufferSize) : nullptr);
}

bool ContentSearch::atEnd() const
{
    return m_next >= m_order.size();
}

void ContentSearch::settle(std::uint32_t file, Status status)
{
    m_files[file].status = status;
    m_settled.push_back(file);
}

ContentSearch::Run ContentSearch::nextRun()
{
    const auto patternLength = static_cast<std::int64_t>(m_pattern.bytes().size());
    const std::int64_t partBytes = std::max(RunBytes, patternLength);
    const EntryRecord &first = m_files[m_order[m_next]].entry;
    const std::int64_t lastStart = std::int64_t(first.size) - patternLength; // the last a match may start at

    if (m_done > 0 || first.size > partBytes) {
        Run run{m_next, m_next + 1, first.archive, 0, 0, m_done, std::min(lastStart + 1, m_done + partBytes)};
        const std::int64_t windowStart = std::max<std::int64_t>(0, run.from - ContextBytes);
        const std::int64_t windowEnd = std::min<std::int64_t>(first.size, run.to - 1 + patternLength + ContextBytes);
        run.start = first.position + windowStart;
        run.length = windowEnd - windowStart;
        m_done = run.to;
        if (m_done > lastStart) {
            m_done = 0;
            ++m_next;
        }
        return run;
    }

    // The files that follow join the read while it stays within RunBytes
    // and each widens it by little more than its own size.
    std::int64_t start = first.position, end = std::int64_t(first.position) + first.size;
    std::size_t next = m_next + 1;
    for (; next < m_order.size(); ++next) {
        const EntryRecord &entry = m_files[m_order[next]].entry;
        if (entry.archive != first.archive)
            break;
        const std::int64_t nextEnd = std::max(end, std::int64_t(entry.position) + entry.size);
        if (nextEnd - start > RunBytes || nextEnd - end > entry.size + GapBytes)
            break;
        end = nextEnd;
    }
    Run run{m_next, next, first.archive, start, end - start};
    m_next = next;
    return run;
}

void ContentSearch::search(const Run &run, Finding &finding, char *bytes, char *folded)
{
    finding.counts.assign(run.end - run.begin, {});
    try {
        m_readers[static_cast<std::size_t>(run.archive)].readAt(run.start, bytes, static_cast<std::size_t>(run.length));
    } catch (const IoError &error) {
        finding.failed = true;
        finding.error = error.what();
        finding.systemError = error.systemError();
        return;
    }
    const std::string &pattern = m_pattern.bytes();
    const std::size_t patternLength = pattern.size();
    const char *haystack = bytes;
    if (m_pattern.ignoresCase()) {
        const auto &fold = pathkey::foldTable();
        for (std::int64_t i = 0; i < run.length; ++i)
            folded[i] = static_cast<char>(fold[static_cast<std::uint8_t>(bytes[i])]);
        haystack = folded;
    }

    for (std::size_t i = run.begin; i < run.end; ++i) {
        const std::uint32_t f = m_order[i];
        if (m_files[f].status != Status::Waiting || (m_detail == Detail::Files && m_files[f].count > 0))
            continue;
        const EntryRecord &entry = m_files[f].entry;
        // The file's offset 0 in the buffer; before it for a part.
        const std::int64_t base = std::int64_t(entry.position) - run.start;
        const std::int64_t from = run.from >= 0 ? run.from : 0;
        const std::int64_t to = run.from >= 0 ? run.to : std::int64_t(entry.size) - std::int64_t(patternLength) + 1;
        Finding::Count &count = finding.counts[i - run.begin];
        const char *end = haystack + base + to - 1 + static_cast<std::int64_t>(patternLength);
        // The first byte by memchr, the rest compared: on archive data
        // several times as fast as memmem. Where the first byte turns up
        // often without the rest (zeros, a run of one letter), memmem's
        // linear time takes over.
        std::int64_t misses = 0;
        const char *begin = haystack + base + from;
        for (const char *at = begin; at < end;) {
            const char *found;
            if (misses <= 16 + (at - begin) / 64) {
                found = static_cast<const char *>(std::memchr(at, pattern[0], static_cast<std::size_t>(end - at)));
                if (found && end - found >= static_cast<std::ptrdiff_t>(patternLength)
                    && std::memcmp(found + 1, pattern.data() + 1, patternLength - 1) != 0) {
                    ++misses;
                    at = found + 1;
                    continue;
                }
            } else {
                found = static_cast<const char *>(
                    ::memmem(at, static_cast<std::size_t>(end - at), pattern.data(), patternLength));
            }
            if (!found || end - found < static_cast<std::ptrdiff_t>(patternLength))
                break;
            const std::int64_t offset = found - (haystack + base);
            if (count.count++ == 0)
                count.first = offset;
            if (m_detail == Detail::Files)
                break;
            if (m_detail == Detail::Matches) {
                const std::int64_t contextStart = std::max<std::int64_t>(0, offset - ContextBytes);
                const std::int64_t contextEnd = std::min<std::int64_t>(
                    entry.size, offset + std::min<std::int64_t>(ShownBytes, std::int64_t(patternLength)) + ContextBytes);
                finding.matches.push_back({f, offset, static_cast<std::uint32_t>(finding.contexts.size()),
                                           static_cast<std::uint16_t>(contextEnd - contextStart),
                                           static_cast<std::uint16_t>(offset - contextStart)});
                finding.contexts.append(bytes + base + contextStart, static_cast<std::size_t>(contextEnd - contextStart));
                if (finding.matches.size() >= MaxMatchesPerRun) {
                    finding.cut = true;
                    finding.cutAt = i;
                    finding.cutDone = offset + 1;
                    return;
                }
            }
            at = found + 1;
        }
    }
}

void ContentSearch::step()
{
    m_settled.clear();
    m_matches.clear();
    m_contexts.clear();

    // A few runs for each thread: enough to make a thread worth starting,
    // few enough that a step stays a matter of milliseconds.
    constexpr unsigned RunsPerThread = 4;
    std::vector<Run> runs;
    while (!atEnd() && runs.size() < m_threads * RunsPerThread) {
        // A file found already needs no more of its parts.
        if (m_detail == Detail::Files && m_files[m_order[m_next]].count > 0) {
            m_done = 0;
            ++m_next;
            continue;
        }
        runs.push_back(nextRun());
    }
    std::vector<Finding> findings(runs.size());
    std::atomic<std::size_t> nextRun = 0;
    auto work = [&](unsigned thread) {
        for (std::size_t r; (r = nextRun++) < runs.size();)
            search(runs[r], findings[r], m_buffers[2 * thread].get(), m_buffers[2 * thread + 1].get());
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned thread = 1; thread < m_threads && thread < runs.size(); ++thread)
                helpers.emplace_back(work, thread);
        } catch (const std::system_error &) {
            // No thread to be had: those started and this one do it all.
        }
        work(0);
    }
    // What was read came from the archives as they were read: a file
    // rewritten meanwhile is told, never searched at its old positions.
    std::vector<bool> checked(static_cast<std::size_t>(m_archives->count()));
    for (const Run &run : runs)
        if (!checked[static_cast<std::size_t>(run.archive)]) {
            checked[static_cast<std::size_t>(run.archive)] = true;
            m_archives->archive(run.archive).checkUnchanged(OpenArchive::Look::File);
        }

    // In the order of the runs, as one thread would have found them.
    const auto patternLength = static_cast<std::int64_t>(m_pattern.bytes().size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        const Finding &finding = findings[r];
        m_bytesRead += run.length;
        for (const Match &match : finding.matches) {
            if (m_files[match.file].status != Status::Waiting)
                continue;
            m_matches.push_back(match);
            m_matches.back().contextBegin += static_cast<std::uint32_t>(m_contexts.size());
        }
        m_contexts += finding.contexts;
        const std::size_t last = finding.cut ? finding.cutAt + 1 : run.end;
        for (std::size_t i = run.begin; i < last; ++i) {
            const std::uint32_t f = m_order[i];
            File &file = m_files[f];
            if (file.status != Status::Waiting)
                continue;
            if (finding.failed) {
                file.error = finding.error;
                file.systemError = finding.systemError;
                settle(f, Status::Failed);
                continue;
            }
            const Finding::Count &count = finding.counts[i - run.begin];
            if (count.count > 0 && file.first < 0)
                file.first = count.first;
            file.count += count.count;
            const bool partsLeft = run.from >= 0 && run.to <= std::int64_t(file.entry.size) - patternLength;
            const bool cutHere = finding.cut && i == finding.cutAt
                                 && finding.cutDone <= std::int64_t(file.entry.size) - patternLength;
            if ((m_detail == Detail::Files && file.count > 0) || (!partsLeft && !cutHere))
                settle(f, Status::Searched);
        }
        // A file settled before its last part: the parts not yet handed out
        // are not read.
        if (run.from >= 0 && m_next == run.begin && m_files[m_order[run.begin]].status != Status::Waiting) {
            m_done = 0;
            ++m_next;
        }
        if (finding.cut) {
            // What follows the cut is searched again from there; the runs
            // after it in this step are dropped.
            const EntryRecord &entry = m_files[m_order[finding.cutAt]].entry;
            m_next = finding.cutAt;
            m_done = finding.cutDone;
            if (m_done > std::int64_t(entry.size) - patternLength) {
                m_done = 0;
                ++m_next;
            }
            break;
        }
    }
}

} // namespace quarn
