/*
 * Pairs the files of two archives by path and finds which pairs hold different bytes. The
 * constructor matches the paths; start() then settles what sizes and positions alone decide and
 * sorts the remaining pairs by position. Each step() cuts the next pairs into runs with nextRun(),
 * lets several threads compare() them, and writes down the findings on the calling thread once the
 * threads have joined. The caller repeats step() until atEnd(). Entries refer to plan items by
 * index, and pairs refer to entries the same way, so neither list may be reordered after matching.
 */
#include "diff/archivediff.h"

#include "archive/pathkey.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <tuple>

namespace quarn {

namespace {

using Action = BulkPlan::Action;

// The sum is made in 64 bits. Data that ends exactly at the archive's size is inside: in 100
// bytes, 10 at position 90 fit and 11 do not.
bool outside(const EntryRecord &entry, std::int64_t archiveSize)
{
    return entry.position < 0 || std::int64_t(entry.position) + entry.size > archiveSize;
}

} // namespace

ArchiveDiff::ArchiveDiff(BulkPlan oldPlan, std::string oldName, BulkPlan newPlan, std::string newName,
                         LetterCase letterCase)
    : m_old{std::move(oldPlan), std::move(oldName), {}, 0}
    , m_new{std::move(newPlan), std::move(newName), {}, 0}
{
    match(letterCase);
}

void ArchiveDiff::match(LetterCase letterCase)
{
    // Within a plan a ripped file's path is unique; folded, two may share
    // one (files of one archive whose paths differ in case alone), and each
    // old one pairs with the first new one of its key. Old paths are found
    // by a hash of their keys, confirmed by the keys themselves.
    const auto &fold = pathkey::foldTable();
    auto keyOf = [&](const BulkPlan &plan, const BulkPlan::Item &item) {
        std::string key = plan.internalPath(item);
        if (letterCase == LetterCase::Ignore) {
            // The plan's paths are the archive's bytes decoded to UTF-8;
            // they fold as those bytes do.
            key = *utf8ToCp1252(key);
            // The cast to unsigned matters: a byte from 0x80 up held in a signed char would index
            // before the table.
            for (char &c : key)
                c = static_cast<char>(fold[static_cast<std::uint8_t>(c)]);
        }
        return key;
    };

    const auto &oldItems = m_old.plan.items();
    const auto &newItems = m_new.plan.items();
    // Pictures a plan may add beside textures are no part of an archive.
    auto isFile = [](const BulkPlan::Item &item) { return item.action == Action::Rip && !item.picture; };
    // Ordered by hash, then by item, so that equal hashes lie together in plan order and a search
    // for item 0 lands on the first of them.
    struct Key {
        std::size_t hash;
        std::uint32_t item;
        auto operator<=>(const Key &) const = default;
    };
    std::vector<Key> oldKeys;
    // Indexed by item rather than by place in oldKeys, so the texts stay valid when the keys are
    // sorted. Items that are not files keep an empty text.
    std::vector<std::string> oldKeyTexts(oldItems.size());
    for (std::uint32_t i = 0; i < oldItems.size(); ++i) {
        if (isFile(oldItems[i])) {
            oldKeyTexts[i] = keyOf(m_old.plan, oldItems[i]);
            oldKeys.push_back({std::hash<std::string>{}(oldKeyTexts[i]), i});
        }
    }
    std::sort(oldKeys.begin(), oldKeys.end());

    std::vector<bool> paired(oldItems.size(), false);
    for (std::uint32_t i = 0; i < newItems.size(); ++i) {
        if (!isFile(newItems[i]))
            continue;
        std::uint32_t found = NoItem;
        const std::string key = keyOf(m_new.plan, newItems[i]);
        const std::size_t hash = std::hash<std::string>{}(key);
        for (auto it = std::lower_bound(oldKeys.begin(), oldKeys.end(), Key{hash, 0});
             it != oldKeys.end() && it->hash == hash; ++it) {
            // Two new files may fold to one key, so an old one already taken is passed over. With
            // case ignored, old "A.TXT" and "a.txt" against one new "a.txt" pair the first, and
            // the second ends up Deleted.
            if (!paired[it->item] && oldKeyTexts[it->item] == key) {
                found = it->item;
                paired[found] = true;
                break;
            }
        }
        // Equal is provisional here: start() and step() change it where they find a difference or
        // trouble.
        m_entries.push_back({found, i, found == NoItem ? Change::Added : Change::Equal});
    }
    // Old files left without a partner follow all the new archive's entries.
    for (std::uint32_t i = 0; i < oldItems.size(); ++i)
        if (isFile(oldItems[i]) && !paired[i])
            m_entries.push_back({i, NoItem, Change::Deleted});
}

void ArchiveDiff::start(BinaryFile oldArchive, BinaryFile newArchive)
{
    m_old.file = std::move(oldArchive);
    m_new.file = std::move(newArchive);
    m_old.size = m_old.file.size();
    m_new.size = m_new.file.size();
    for (std::uint32_t e = 0; e < m_entries.size(); ++e) {
        Entry &entry = m_entries[e];
        const EntryRecord *before = entry.oldItem == NoItem ? nullptr : &m_old.plan.items()[entry.oldItem].entry;
        const EntryRecord *after = entry.newItem == NoItem ? nullptr : &m_new.plan.items()[entry.newItem].entry;
        // Collects the name of each archive whose data is out of bounds, so that one message can
        // name both: "its data runs past the end of old.rez and of new.rez".
        std::string damage;
        if (before && outside(*before, m_old.size))
            damage = m_old.name;
        if (after && outside(*after, m_new.size))
            damage += (damage.empty() ? "" : " and of ") + m_new.name;
        if (!damage.empty()) {
            // A negative position on either side decides the wording for both.
            const bool before0 = (before && before->position < 0) || (after && after->position < 0);
            setTrouble(e, {(before0 ? "its data lies outside " : "its data runs past the end of ") + damage, {}, 0});
            continue;
        }
        // A file in one archive alone is already Added or Deleted; it got this far only for the
        // bounds check.
        if (!before || !after)
            continue;
        // Pairs of one size go on to be read, except empty ones, which stay Equal.
        if (before->size != after->size)
            entry.change = Change::Changed;
        else if (before->size > 0)
            m_pairs.push_back({before->position, after->position, before->size, e});
    }
    m_bytesToCompare = 0;
    m_bytesCompared = 0;
    for (const Pair &pair : m_pairs)
        m_bytesToCompare += pair.size;
    // Position order in the old archive lets neighbouring pairs share a read; nextRun() joins only
    // pairs that follow each other here.
    std::sort(m_pairs.begin(), m_pairs.end(), [](const Pair &a, const Pair &b) {
        return std::tie(a.oldPosition, a.newPosition) < std::tie(b.oldPosition, b.newPosition);
    });
    // A run never reaches outside its archive, so no buffer needs to be
    // larger than the larger archive.
    m_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // For archives of 300 KiB and 500 KiB each buffer has 500 KiB; from 1 MiB up, RunBytes is the
    // limit.
    const auto bufferSize = static_cast<std::size_t>(std::min(RunBytes, std::max(m_old.size, m_new.size)));
    m_buffers.clear();
    for (unsigned i = 0; i < 2 * m_threads; ++i)
        m_buffers.push_back(std::make_unique_for_overwrite<char[]>(bufferSize));
}

bool ArchiveDiff::atEnd() const
{
    return m_nextPair >= m_pairs.size();
}

// Must not be called at the end, as it reads the next pair at once. It hands out work and moves
// the progress on before anything is read.
ArchiveDiff::Run ArchiveDiff::nextRun()
{
    const Pair &first = m_pairs[m_nextPair];
    // A pair of 2.5 MiB becomes three runs, at offsets 0, 1 and 2 MiB, the last one half as long.
    // m_largeDone carries the offset from call to call, across steps too.
    if (first.size > RunBytes) {
        Run run{m_nextPair, m_nextPair + 1, first.oldPosition, first.newPosition,
                std::min(RunBytes, first.size - m_largeDone), m_largeDone};
        m_largeDone += run.length;
        m_bytesCompared += run.length;
        if (m_largeDone == first.size) {
            m_largeDone = 0;
            ++m_nextPair;
        }
        return run;
    }

    // The pairs that follow join the run while both archives' windows stay
    // within RunBytes and each pair widens them by little more than its own
    // size, wherever it lies: before, inside or after what is there.
    std::int64_t oldStart = first.oldPosition, oldEnd = first.oldPosition + first.size;
    std::int64_t newStart = first.newPosition, newEnd = first.newPosition + first.size;
    std::size_t end = m_nextPair + 1;
    for (; end < m_pairs.size(); ++end) {
        const Pair &next = m_pairs[end];
        const std::int64_t nextOldStart = std::min(oldStart, next.oldPosition);
        const std::int64_t nextOldEnd = std::max(oldEnd, next.oldPosition + next.size);
        const std::int64_t nextNewStart = std::min(newStart, next.newPosition);
        const std::int64_t nextNewEnd = std::max(newEnd, next.newPosition + next.size);
        const std::int64_t oldSpan = nextOldEnd - nextOldStart, newSpan = nextNewEnd - nextNewStart;
        // Growth is measured in both archives. With a window of 0 to 100 KiB, a 10 KiB entry at
        // 120 KiB widens it by 30, within 10 + 32, and joins; at 140 KiB it would widen it by 50
        // and ends the run. A pair larger than RunBytes ends it too, by its span.
        if (oldSpan > RunBytes || newSpan > RunBytes || oldSpan - (oldEnd - oldStart) > next.size + GapBytes
            || newSpan - (newEnd - newStart) > next.size + GapBytes)
            break;
        oldStart = nextOldStart, oldEnd = nextOldEnd, newStart = nextNewStart, newEnd = nextNewEnd;
    }
    Run run{m_nextPair, end, oldStart, newStart, oldEnd - oldStart, -1};
    // Counts the pairs' own sizes, not the window with its gaps, so that the total ends at
    // m_bytesToCompare.
    for (std::size_t i = m_nextPair; i < end; ++i)
        m_bytesCompared += m_pairs[i].size;
    m_nextPair = end;
    return run;
}

// Runs on several threads at once. It writes nothing shared but the change of its own small pairs;
// failures and large pairs go into the Finding, because setTrouble() alters a map common to all
// and parts of one large pair may be in different threads' hands.
ArchiveDiff::Finding ArchiveDiff::compare(const Run &run, char *oldBytes, char *newBytes)
{
    Finding finding;
    // Follows which archive is being read, so that the catch below can tell whose read failed.
    const Side *reading = &m_old;
    try {
        if (run.offset >= 0) {
            const std::size_t length = static_cast<std::size_t>(run.length);
            m_old.file.readAt(run.oldStart + run.offset, oldBytes, length);
            reading = &m_new;
            m_new.file.readAt(run.newStart + run.offset, newBytes, length);
            finding.differs = std::memcmp(oldBytes, newBytes, length) != 0;
            return finding;
        }
        // The run holds only the old window's length, so the new window's end is worked out from
        // its pairs.
        std::int64_t newEnd = run.newStart;
        for (std::size_t i = run.begin; i < run.end; ++i)
            newEnd = std::max(newEnd, m_pairs[i].newPosition + m_pairs[i].size);
        m_old.file.readAt(run.oldStart, oldBytes, static_cast<std::size_t>(run.length));
        reading = &m_new;
        m_new.file.readAt(run.newStart, newBytes, static_cast<std::size_t>(newEnd - run.newStart));
    } catch (const IoError &error) {
        finding.failed = reading;
        finding.error = error.what();
        finding.systemError = error.systemError();
        return finding;
    }
    for (std::size_t i = run.begin; i < run.end; ++i) {
        const Pair &pair = m_pairs[i];
        // Each pair lies at its distance from the window's start, which may differ between the
        // archives: the new one can hold the same files in another order.
        if (std::memcmp(oldBytes + (pair.oldPosition - run.oldStart), newBytes + (pair.newPosition - run.newStart),
                        static_cast<std::size_t>(pair.size))
            != 0)
            m_entries[pair.entry].change = Change::Changed;
    }
    return finding;
}

void ArchiveDiff::step()
{
    // A few runs for each thread: enough to make a thread worth starting,
    // few enough that a step stays a matter of milliseconds.
    constexpr unsigned RunsPerThread = 4;
    // With four threads a step takes up to 16 runs, thus at most 16 MiB of each archive.
    std::vector<Run> runs;
    while (!atEnd() && runs.size() < m_threads * RunsPerThread)
        runs.push_back(nextRun());
    // Sized before the threads start, so that each writes to its own element and the vector does
    // not move.
    std::vector<Finding> findings(runs.size());
    std::atomic<std::size_t> nextRun = 0;
    auto work = [&](unsigned thread) {
        // The shared counter gives each run to exactly one thread, and a quick thread simply takes
        // more of them.
        for (std::size_t r; (r = nextRun++) < runs.size();)
            findings[r] = compare(runs[r], m_buffers[2 * thread].get(), m_buffers[2 * thread + 1].get());
    };
    {
        // The end of this block joins the helpers, so all findings are complete when the loop
        // below reads them.
        std::vector<std::jthread> helpers;
        try {
            for (unsigned thread = 1; thread < m_threads && thread < runs.size(); ++thread)
                helpers.emplace_back(work, thread);
        } catch (const std::system_error &) {
            // No thread to be had: those started and this one do it all.
        }
        // The calling thread works as number 0 with the first two buffers, so the step completes
        // even without a helper.
        work(0);
    }

    // In the order of the runs, as one thread would have found them: a
    // large pair is settled by its first part that differs or fails, and
    // what is left of it is not read.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        const Finding &finding = findings[r];
        // Small pairs that differ need nothing here, as compare() has marked them; `differs` is
        // set for parts of large pairs alone.
        if (!finding.failed && !finding.differs)
            continue;
        // An earlier part has settled this pair, so a later part that fails does not turn Changed
        // into Trouble.
        if (run.offset >= 0 && m_entries[m_pairs[run.begin].entry].change != Change::Equal)
            continue;
        for (std::size_t i = run.begin; i < run.end; ++i) {
            if (finding.failed)
                setTrouble(m_pairs[i].entry, {"cannot be read from " + finding.failed->name, finding.error,
                                              finding.systemError});
            else
                m_entries[m_pairs[i].entry].change = Change::Changed;
        }
        // The pair is still the next one only if parts of it were not handed out; otherwise
        // nextRun() has moved on. If the first step gives out 16 MiB of a 40 MiB pair and finds a
        // difference, the other 24 MiB are counted as done and skipped.
        if (run.offset >= 0 && m_nextPair == run.begin) {
            m_bytesCompared += m_pairs[run.begin].size - m_largeDone;
            m_largeDone = 0;
            ++m_nextPair;
        }
    }
}

// Sets the change and its reason together, so that trouble() has an answer for each Trouble entry.
void ArchiveDiff::setTrouble(std::uint32_t entry, Trouble trouble)
{
    m_entries[entry].change = Change::Trouble;
    m_troubles[entry] = std::move(trouble);
}

std::string ArchiveDiff::path(std::size_t index) const
{
    const Entry &entry = m_entries[index];
    if (entry.newItem != NoItem)
        return m_new.plan.internalPath(m_new.plan.items()[entry.newItem]);
    return m_old.plan.internalPath(m_old.plan.items()[entry.oldItem]);
}

const ArchiveDiff::Trouble *ArchiveDiff::trouble(std::size_t index) const
{
    const auto found = m_troubles.find(static_cast<std::uint32_t>(index));
    return found == m_troubles.end() ? nullptr : &found->second;
}

// Counted afresh at each call. Before the end, pairs not yet compared are counted as equal.
ArchiveDiff::Counts ArchiveDiff::counts() const
{
    Counts counts;
    for (const Entry &entry : m_entries) {
        switch (entry.change) {
        case Change::Added: ++counts.added; break;
        case Change::Deleted: ++counts.deleted; break;
        case Change::Changed: ++counts.changed; break;
        case Change::Equal: ++counts.equal; break;
        case Change::Trouble: ++counts.trouble; break;
        }
    }
    return counts;
}

} // namespace quarn
