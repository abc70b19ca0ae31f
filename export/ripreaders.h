#pragma once

#include "archive/entryrecord.h"
#include "platform/binaryfile.h"

#include <chrono>
#include <vector>

namespace quarn {

class ArchiveStack;

// The archives of a rip as the thread that calls step() reads them: a
// reader of its own on each, and now and then a look at whether they are
// still the files that were read.
class RipReaders {
public:
    // Opens a reader on each archive of `archives`, which it keeps. Throws IoError.
    explicit RipReaders(const ArchiveStack &archives);

    // The reader of the archive `entry` comes from.
    BinaryFile &of(const EntryRecord &entry) { return m_readers[entry.archive]; }
    // Whether an archive is found changed on disk; looked at no oftener
    // than LookInterval, false in between.
    bool foundChanged();

private:
    const ArchiveStack &m_archives;
    std::vector<BinaryFile> m_readers; // one per archive
    std::chrono::steady_clock::time_point m_lookedAt;
};

} // namespace quarn
