#pragma once

#include "export/bulkplan.h"
#include "find/pathpattern.h"
#include "platform/binaryfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarn {

// What became of each file between two archives, by the paths a rip of
// each would write (the items of its BulkPlan that are ripped; refused,
// duplicate and unrecognised items take no part), compared as a stack of
// archives compares them (letters of either case alike, as foldedCase()
// pairs them) or, if told, exactly. Files in both whose
// sizes differ are changed without a look at their bytes; the others are
// read in large runs of both archives in position order, a few runs a
// step, so that the caller's loop decides whether to go on. A step's runs
// are compared on as many threads as the processor has cores (up to four):
// most of the time goes to copying the archives' bytes out of the page
// cache, which several cores do faster than one.
class ArchiveDiff {
public:
    enum class Change : std::uint8_t {
        Added,   // only in the new archive
        Deleted, // only in the old archive
        Changed, // in both, with other bytes
        Equal,   // in both, with the same bytes
        Trouble, // not compared: trouble() says why
    };

    static constexpr std::uint32_t NoItem = UINT32_MAX;

    // One path of either archive.
    struct Entry {
        std::uint32_t oldItem; // index into the old plan's items, or NoItem
        std::uint32_t newItem; // index into the new plan's items, or NoItem
        Change change;
    };

    struct Counts {
        int added = 0;
        int deleted = 0;
        int changed = 0;
        int equal = 0;
        int trouble = 0;
    };

    // The most bytes of one archive read at once. Entries close together
    // in both archives are compared from one read of each; a larger entry
    // is compared a run of this size a step. At 1 MiB the bytes just read
    // are still in the processor's cache when compared: with runs of 8 MiB
    // the comparison of bench/diff.sh's archives took 1.7 times as long.
    static constexpr std::int64_t RunBytes = 1 << 20;
    // Bytes between two entries that a run reads over rather than starting
    // a read of its own: copying a few pages costs less than another call.
    static constexpr std::int64_t GapBytes = 32 << 10;

    // Pairs the paths of the two plans (what their select() left). The
    // names are the archives' for messages.
    ArchiveDiff(BulkPlan oldPlan, std::string oldName, BulkPlan newPlan, std::string newName,
                LetterCase letterCase = LetterCase::Ignore);
    ArchiveDiff(const ArchiveDiff &) = delete;
    ArchiveDiff &operator=(const ArchiveDiff &) = delete;

    // Takes the two archives, opened, and settles what needs no reading:
    // entries whose data runs past the end of their archive (Trouble),
    // sizes that differ, empty files. Throws IoError.
    void start(BinaryFile oldArchive, BinaryFile newArchive);

    bool atEnd() const;
    // The bytes of each archive that the entries of one size call for, and
    // those given to steps so far: how far the comparison has come. The
    // rest of a large entry found to differ early counts, unread.
    std::int64_t bytesToCompare() const { return m_bytesToCompare; }
    std::int64_t bytesCompared() const { return m_bytesCompared; }
    // Compares the next few runs of entries, or of parts of a large one. A
    // read that fails makes its run's entries Trouble and the work goes on.
    void step();

    // Every path, the new archive's in its order, then those only the old
    // one has, in its order. Changed and Equal are final once atEnd().
    const std::vector<Entry> &entries() const { return m_entries; }
    // The path of entries()[index], in UTF-8 as a rip writes it: the new
    // archive's where it has the file.
    std::string path(std::size_t index) const;
    // The plans, whose items entries() index.
    const BulkPlan &oldPlan() const { return m_old.plan; }
    const BulkPlan &newPlan() const { return m_new.plan; }

    // Why an entry was not compared: what failed, and the file layer's
    // error behind it where there was one.
    struct Trouble {
        std::string what;    // "cannot be read from new.rez"
        std::string error;   // "I/O error 5"; empty when there was none
        int systemError = 0; // the system's number for it, or 0
    };
    // The trouble of entries()[index], or null for one that is no Trouble.
    const Trouble *trouble(std::size_t index) const;
    Counts counts() const;

private:
    struct Side {
        BulkPlan plan;
        std::string name;
        BinaryFile file;
        std::int64_t size = 0;
    };

    // Two entries of one size to compare byte for byte.
    struct Pair {
        std::int64_t oldPosition;
        std::int64_t newPosition;
        std::int64_t size;
        std::uint32_t entry;
    };

    // One read of each archive and the comparisons it serves: the pairs
    // [begin, end) in the windows that start at oldStart and newStart (the
    // old one `length` bytes long, the new one up to its pairs' end), or
    // `length` bytes at `offset` into the large pair `begin`.
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::int64_t oldStart;
        std::int64_t newStart;
        std::int64_t length;
        std::int64_t offset; // into a large pair; -1 for a run of small ones
    };

    // What a run found that only the caller's thread may write down.
    struct Finding {
        bool differs = false; // for part of a large pair
        const Side *failed = nullptr;
        std::string error;
        int systemError = 0;
    };

    void match(LetterCase letterCase);
    Run nextRun();
    // Compares `run` with the two buffers of RunBytes; marks small pairs
    // Changed itself, as no other run holds them.
    Finding compare(const Run &run, char *oldBytes, char *newBytes);
    void setTrouble(std::uint32_t entry, Trouble trouble);

    Side m_old;
    Side m_new;
    std::vector<Entry> m_entries;
    std::unordered_map<std::uint32_t, Trouble> m_troubles; // by index into m_entries
    std::vector<Pair> m_pairs; // in the old archive's position order
    std::size_t m_nextPair = 0;
    std::int64_t m_largeDone = 0; // bytes of m_pairs[m_nextPair] given to runs so far
    std::int64_t m_bytesToCompare = 0;
    std::int64_t m_bytesCompared = 0;
    unsigned m_threads = 1;
    std::vector<std::unique_ptr<char[]>> m_buffers; // two for each thread
};

} // namespace quarn
