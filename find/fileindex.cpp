/*
 * Flattens a directory tree into slots, one per directory in depth-first order, and answers file
 * searches by arithmetic on slot and entry numbers. The constructor fills the table once, and the
 * running totals in it turn a subtree into a range and a count into a subtraction. A find marks
 * candidates in an array of byte flags, lets match() clear those whose path fails, and then reads
 * the survivors out in the order asked for. Sorted orders cover the whole archive, are built on
 * first use and are kept, so later finds only filter them.
 */
#include "find/fileindex.h"

#include "archive/directorytree.h"
#include "find/pathorder.h"
#include "find/pathpattern.h"
#include "platform/codepage.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace quarn {

FileIndex::FileIndex(std::shared_ptr<const DirectoryTree> tree)
    : m_tree(std::move(tree))
{
    // Depth first with a stack of our own: damaged archives nest deep.
    std::vector<const DirectoryNode *> pending{&m_tree->root()};
    std::vector<std::uint32_t> parents;
    // Moves in step with `pending`: the slot of each waiting directory's parent. The root is
    // entered as its own parent, slot 0.
    std::vector<std::uint32_t> parentOfPending{0};
    while (!pending.empty()) {
        const DirectoryNode *node = pending.back();
        const std::uint32_t parent = parentOfPending.back();
        pending.pop_back();
        parentOfPending.pop_back();
        const auto slot = static_cast<std::uint32_t>(m_directories.size());
        // Both totals are taken before this directory's own entries are added, so they say where
        // it starts. The end of the subtree is not known yet and is filled in below.
        m_directories.push_back({node, m_entryCount, 0, m_fileCount});
        parents.push_back(parent);
        m_entryCount += static_cast<std::uint32_t>(node->entries().count());
        for (const EntryRecord &entry : node->entries())
            m_fileCount += entry.isFile() ? 1 : 0;
        // Pushed last to first, so that the first child is popped next and slots follow the tree's
        // order.
        for (int i = node->childCount() - 1; i >= 0; --i) {
            pending.push_back(node->child(i));
            parentOfPending.push_back(slot);
        }
    }
    // Each slot's subtree runs up to the end of its last child's.
    std::vector<std::uint32_t> sizes(m_directories.size(), 1);
    // A parent's slot is always lower than its children's, so going backwards each size is
    // complete before it is added to the parent's. Slot 0 is left out because it would be added to
    // itself.
    for (std::size_t slot = m_directories.size() - 1; slot > 0; --slot)
        sizes[parents[slot]] += sizes[slot];
    // With a root holding A and C, and B inside A, the slots are root 0, A 1, B 2, C 3. The sizes
    // 4, 2, 1, 1 give the ends 4, 3, 3, 4.
    for (std::size_t slot = 0; slot < m_directories.size(); ++slot)
        m_directories[slot].subtreeEnd = static_cast<std::uint32_t>(slot + sizes[slot]);
}

// A linear search by address. Null and a node that is not in this tree both give slot 0, the whole
// archive.
std::uint32_t FileIndex::slotOf(const DirectoryNode *node) const
{
    if (!node)
        return 0;
    const auto it = std::find_if(m_directories.begin(), m_directories.end(),
                                 [node](const Directory &directory) { return directory.node == node; });
    return it == m_directories.end() ? 0 : static_cast<std::uint32_t>(it - m_directories.begin());
}

std::uint32_t FileIndex::slotOfEntry(std::uint32_t number) const
{
    // The last directory whose entries start at or before the number:
    // directories without entries share their number with the next.
    const auto it = std::upper_bound(m_directories.begin(), m_directories.end(), number,
                                     [](std::uint32_t n, const Directory &directory) { return n < directory.firstEntry; });
    // With first entries 0, 3, 3, 5, number 3 finds the slot that starts at 5 and steps back to
    // slot 2, past the empty slot 1. Slot 0 starts at 0, so there is always a slot to step back
    // to.
    return static_cast<std::uint32_t>(it - m_directories.begin()) - 1;
}

// A subtree that reaches the end of the table has no following slot to take the number from, so
// the total stands in for it.
std::uint32_t FileIndex::endEntry(std::uint32_t slotEnd) const
{
    return slotEnd < m_directories.size() ? m_directories[slotEnd].firstEntry : m_entryCount;
}

std::uint32_t FileIndex::filesBefore(std::uint32_t slot) const
{
    return slot < m_directories.size() ? m_directories[slot].filesBefore : m_fileCount;
}

// The number must be below entryCount(): a larger one would land in the last directory with a row
// past its entries.
EntryRef FileIndex::at(std::uint32_t number) const
{
    const Directory &directory = m_directories[slotOfEntry(number)];
    return {directory.node, static_cast<int>(number - directory.firstEntry)};
}

std::string FileIndex::folderOf(std::uint32_t number) const
{
    std::vector<const DirectoryNode *> chain;
    for (const DirectoryNode *node = at(number).node; node && node->level() > 0; node = node->parent())
        chain.push_back(node);
    // The chain was gathered from the inside out, so it is read backwards to put the outermost
    // folder first.
    std::string folder;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        folder += cp1252ToUtf8((*it)->text()) + '/';
    return folder;
}

// Takes the difference of two running totals, so the cost beyond finding the slot does not grow
// with the scope.
int FileIndex::fileCount(const DirectoryNode *scope) const
{
    const std::uint32_t slot = slotOf(scope);
    return static_cast<int>(filesBefore(m_directories[slot].subtreeEnd) - m_directories[slot].filesBefore);
}

std::optional<std::vector<std::uint32_t>> FileIndex::find(const PathPattern &pattern, const DirectoryNode *scope,
                                                          Order order, const std::atomic<bool> *cancel,
                                                          const std::vector<std::uint32_t> *among) const
{
    const std::uint32_t top = slotOf(scope);
    const std::uint32_t topEnd = m_directories[top].subtreeEnd;
    const std::uint32_t first = m_directories[top].firstEntry;
    const std::uint32_t end = endEntry(topEnd);

    // The entries of the scope still in question, by number from `first`:
    // its files, or those of `among`. Matching keeps those that match.
    std::vector<std::uint8_t> chosen(end - first, 0);
    // Numbers outside the scope are dropped here. The others are taken as files without a check,
    // so `among` must come from an earlier find.
    if (among) {
        for (const std::uint32_t n : *among)
            if (n >= first && n < end)
                chosen[n - first] = 1;
    } else {
        for (std::uint32_t slot = top; slot < topEnd; ++slot) {
            const Directory &directory = m_directories[slot];
            const EntryList &entries = directory.node->entries();
            std::uint8_t *flags = chosen.data() + (directory.firstEntry - first);
            // The difference is the number of files in this directory alone. When it equals the
            // number of entries, all of them are files and no record has to be read.
            if (filesBefore(slot + 1) - directory.filesBefore == static_cast<std::uint32_t>(entries.count())) {
                std::fill_n(flags, entries.count(), 1);
                continue;
            }
            for (int row = 0; row < entries.count(); ++row)
                flags[row] = entries[row].isFile() ? 1 : 0;
        }
    }

    if (!pattern.matchesEverything()) {
        // A large scope is matched in two halves at once, each on a core.
        std::uint32_t middle = topEnd;
        if (end - first >= ParallelEntries && std::thread::hardware_concurrency() > 1) {
            // The split falls on a directory's start, so the halves write to separate flags and
            // need no lock. For entries 0 to 100000 it is the first directory starting at 50000 or
            // later. If one huge directory leaves none, `middle` stays at the end and no second
            // thread starts.
            const auto half = std::lower_bound(m_directories.begin() + top, m_directories.begin() + topEnd,
                                               first + (end - first) / 2, [](const Directory &d, std::uint32_t n) {
                                                   return d.firstEntry < n;
                                               });
            middle = static_cast<std::uint32_t>(half - m_directories.begin());
        }
        // Whatever either half throws reaches the caller, after both ended.
        bool secondDone = true;
        std::exception_ptr secondFailed;
        std::thread second;
        if (middle < topEnd)
            second = std::thread([&] {
                // An exception that left the thread's function would end the program, so it is
                // carried over to the calling thread.
                try {
                    secondDone = match(pattern, middle, topEnd, chosen.data(), first, cancel);
                } catch (...) {
                    secondFailed = std::current_exception();
                }
            });
        bool firstDone = false;
        try {
            firstDone = match(pattern, top, middle, chosen.data(), first, cancel);
        } catch (...) {
            // The thread uses this call's locals, and destroying a thread that is still joinable
            // ends the program. If both halves threw, this exception is the one the caller sees.
            if (second.joinable())
                second.join();
            throw;
        }
        if (second.joinable())
            second.join();
        if (secondFailed)
            std::rethrow_exception(secondFailed);
        // A cancelled half leaves flags it never tested, so the result cannot be used even in
        // part.
        if (!firstDone || !secondDone)
            return std::nullopt;
    }

    std::vector<std::uint32_t> numbers;
    if (among) {
        // What the wider find gave, in the order asked for already.
        for (const std::uint32_t n : *among)
            if (n >= first && n < end && chosen[n - first])
                numbers.push_back(n);
        return numbers;
    }
    numbers.reserve(static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), 1)));
    if (order.key == SortKey::Archive) {
        for (std::uint32_t n = first; n < end; ++n)
            if (chosen[n - first])
                numbers.push_back(n);
    } else {
        // The first find by a key pays for sorting all files of the archive; the scope and the
        // flags then pick from that list without disturbing its order.
        for (const std::uint32_t n : sorted(order.key))
            if (n >= first && n < end && chosen[n - first])
                numbers.push_back(n);
    }
    if (order.descending)
        std::reverse(numbers.begin(), numbers.end());
    // Sorting does not look at `cancel`, so a request made meanwhile is noticed here. Relaxed
    // order is enough because the flag guards no other data.
    if (cancel && cancel->load(std::memory_order_relaxed))
        return std::nullopt;
    return numbers;
}

bool FileIndex::match(const PathPattern &pattern, std::uint32_t from, std::uint32_t to, std::uint8_t *chosen,
                      std::uint32_t first, const std::atomic<bool> *cancel) const
{
    if (from >= to)
        return true;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // A directory's folder is matched once, from its parent's state; the
    // states along the way down are kept by level, starting with the
    // folders above the first directory.
    std::vector<const DirectoryNode *> chain;
    // The second half may start deep inside a subtree whose upper directories belong to the first
    // half, so their texts are fed here to build the states it needs.
    for (const DirectoryNode *node = m_directories[from].node->parent(); node && node->level() > 0;
         node = node->parent())
        chain.push_back(node);
    std::vector<PathPattern::State> states{pattern.start()};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        states.push_back(states.back());
        pattern.feed(states.back(), (*it)->text());
        pattern.feed(states.back(), "/");
    }
    for (std::uint32_t slot = from; slot < to; ++slot) {
        if (cancelled())
            return false;
        const Directory &directory = m_directories[slot];
        const auto level = static_cast<std::size_t>(directory.node->level());
        if (level > 0) {
            if (states.size() <= level)
                states.resize(level + 1);
            // Starts again from the parent's state, which depth-first order keeps current. After
            // "a/b/", the sibling "a/c/" overwrites level 2 from the state of "a/" at level 1.
            states[level] = states[level - 1];
            pattern.feed(states[level], directory.node->text());
            pattern.feed(states[level], "/");
        }
        const PathPattern::State &folder = states[level];
        const bool settled = pattern.isSettled(folder);
        // Settled leaves the flags as they are, so only entries already chosen stay; dead clears
        // them for the whole subtree.
        if (settled || pattern.isDead(folder)) {
            // Everything below is in or out alike.
            const std::uint32_t skipTo = std::min(directory.subtreeEnd, to);
            if (!settled)
                std::fill(chosen + (directory.firstEntry - first), chosen + (endEntry(skipTo) - first), 0);
            // One less than the target, because the loop's own increment follows.
            slot = skipTo - 1;
            continue;
        }
        const EntryList &entries = directory.node->entries();
        std::uint8_t *flags = chosen + (directory.firstEntry - first);
        for (int row = 0; row < entries.count(); ++row) {
            if (!flags[row])
                continue;
            const EntryRecord &entry = entries[row];
            flags[row] = pattern.acceptsFile(folder, entry.name.view(), tagOf(entry)) ? 1 : 0;
            // Looks at the flag at most once in 4096 rows, so that a huge directory can be left
            // early without a load for each entry.
            if ((row & 0xFFF) == 0xFFF && cancelled())
                return false;
        }
    }
    return true;
}

const std::vector<std::uint32_t> &FileIndex::sorted(SortKey key) const
{
    // Archive has no list of its own and would give index -1; find() handles that key before it
    // gets here.
    const int which = static_cast<int>(key) - 1;
    // Several threads may search at once: one builds the list while the others wait for it. If
    // building throws, the flag stays unset and the next call tries again.
    std::call_once(m_sortedOnce[which], [&] {
        std::vector<std::uint32_t> &numbers = m_sorted[which];
        switch (key) {
        case SortKey::Name: numbers = sortedByName(); break;
        case SortKey::Folder: numbers = sortedByFolder(); break;
        case SortKey::Source: numbers = sortedBySource(); break;
        case SortKey::Size:
        case SortKey::Type: {
            // Both keys fit in a number.
            std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
            keyed.reserve(m_fileCount);
            for (const Directory &directory : m_directories) {
                const EntryList &entries = directory.node->entries();
                for (int row = 0; row < entries.count(); ++row) {
                    const EntryRecord &record = entries[row];
                    if (!record.isFile())
                        continue;
                    const std::int64_t value = key == SortKey::Type ? typeKey(record) : record.size;
                    keyed.emplace_back(value, directory.firstEntry + static_cast<std::uint32_t>(row));
                }
            }
            // Pairs compare by value and then by number, which keeps ties in the archive's order
            // although std::sort is not stable.
            std::sort(keyed.begin(), keyed.end());
            numbers.reserve(keyed.size());
            for (const auto &[value, n] : keyed)
                numbers.push_back(n);
            break;
        }
        case SortKey::Archive: break;
        }
    });
    return m_sorted[which];
}

std::vector<std::uint32_t> FileIndex::sortedByName() const
{
    // The first sixteen letters, folded, decide most comparisons at the
    // cost of two numbers; ties read the names in place.
    struct Keyed {
        std::uint64_t high;
        std::uint64_t low;
        const EntryRecord *entry;
        std::uint32_t number;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_fileCount);
    for (const Directory &directory : m_directories) {
        const EntryList &entries = directory.node->entries();
        for (int row = 0; row < entries.count(); ++row) {
            if (!entries[row].isFile())
                continue;
            const FileName name(entries[row]);
            std::uint64_t prefix[2] = {0, 0};
            // Earlier letters go into higher bytes, eight to a number, so comparing the numbers
            // compares the letters in order. A three-letter name leaves thirteen zero bytes, which
            // puts it before longer names that begin with it.
            for (std::size_t i = 0; i < 16; ++i)
                prefix[i / 8] = (prefix[i / 8] << 8) | (i < name.size() ? foldedCase(name[i]) : 0);
            keyed.push_back({prefix[0], prefix[1], &entries[row], directory.firstEntry + static_cast<std::uint32_t>(row)});
        }
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.high != b.high || a.low != b.low)
            return a.high != b.high ? a.high < b.high : a.low < b.low;
        const int order = compareFolded(FileName(*a.entry), FileName(*b.entry));
        // The number settles equal names, so no two elements tie and the order is the same on
        // every run.
        return order != 0 ? order < 0 : a.number < b.number;
    });
    std::vector<std::uint32_t> numbers;
    numbers.reserve(keyed.size());
    for (const Keyed &k : keyed)
        numbers.push_back(k.number);
    return numbers;
}

std::vector<std::uint32_t> FileIndex::sortedByFolder() const
{
    // Paths sort as their folders' texts do, each followed by its '/': so
    // a walk of the tree with each directory's children in that order
    // meets the folders sorted.
    std::vector<std::uint32_t> numbers;
    numbers.reserve(m_fileCount);
    std::vector<std::uint32_t> pending{0};
    std::vector<std::uint32_t> children;
    while (!pending.empty()) {
        const std::uint32_t slot = pending.back();
        pending.pop_back();
        const Directory &directory = m_directories[slot];
        const EntryList &entries = directory.node->entries();
        // A directory's own files come before those below it, since its path is the beginning of
        // theirs.
        for (int row = 0; row < entries.count(); ++row)
            if (entries[row].isFile())
                numbers.push_back(directory.firstEntry + static_cast<std::uint32_t>(row));
        children.clear();
        // Hops from sibling to sibling: the end of one child's subtree is the slot of the next
        // child. With the ends 4, 3, 3, 4 the root visits slots 1 and 3 and passes over 2.
        for (std::uint32_t child = slot + 1; child < directory.subtreeEnd; child = m_directories[child].subtreeEnd)
            children.push_back(child);
        // Stable, so that directories whose texts differ only in case stay in the archive's order.
        std::stable_sort(children.begin(), children.end(), [this](std::uint32_t a, std::uint32_t b) {
            return compareFolded(FolderName{m_directories[a].node->text()}, FolderName{m_directories[b].node->text()}) < 0;
        });
        // Added in reverse, so the first child in sorted order is on top of the stack and its
        // whole subtree is finished before the next.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return numbers;
}

std::vector<std::uint32_t> FileIndex::sortedBySource() const
{
    // The files in Folder order, dealt out by archive keeping that order.
    const std::vector<std::uint32_t> &byFolder = sorted(SortKey::Folder);
    std::vector<std::uint8_t> archives(byFolder.size());
    std::vector<std::size_t> starts(257, 0);
    for (std::size_t i = 0; i < byFolder.size(); ++i) {
        archives[i] = entry(byFolder[i]).archive;
        // Counted one place up, so that the sums below turn counts into starting positions. An
        // archive number fits in a byte, so the highest place is 256 and 257 are needed.
        ++starts[archives[i] + 1u];
    }
    for (std::size_t archive = 1; archive < starts.size(); ++archive)
        starts[archive] += starts[archive - 1];
    std::vector<std::uint32_t> numbers(byFolder.size());
    // Files from archives 1, 0, 1 give the starts 0 for archive 0 and 1 for archive 1, so they go
    // to positions 1, 0 and 2. Each start moves on as it is used, which keeps the Folder order
    // within an archive.
    for (std::size_t i = 0; i < byFolder.size(); ++i)
        numbers[starts[archives[i]]++] = byFolder[i];
    return numbers;
}

} // namespace quarn
