#include "export/ripreaders.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"

namespace quarn {

namespace {

// How often the run looks whether the archive is still as it was read:
// often enough that a rewrite in place spoils few files, seldom enough to
// cost nothing beside the files' own work. Its path is looked at once, when
// the run starts: what the run reads through its descriptor stays this
// archive's whatever the path names later.
constexpr auto LookInterval = std::chrono::milliseconds(50);

} // namespace

RipReaders::RipReaders(const ArchiveStack &archives)
    : m_archives(archives)
{
    for (int i = 0; i < m_archives.count(); ++i)
        m_readers.push_back(m_archives.archive(i).reader());
    m_lookedAt = std::chrono::steady_clock::now();
}

bool RipReaders::foundChanged()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lookedAt < LookInterval)
        return false;
    m_lookedAt = now;
    return m_archives.changedArchive(OpenArchive::Look::File) >= 0;
}

} // namespace quarn
