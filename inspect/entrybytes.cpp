/*
 * Fixes an entry's readable size at construction, then turns offsets within the entry into archive
 * positions.
 */
#include "inspect/entrybytes.h"

#include <algorithm>

namespace quarn {

EntryBytes::EntryBytes(ArchivePtr archive, const EntryRecord &entry)
    : m_archive(std::move(archive))
    , m_entry(entry)
    , m_file(m_archive->reader(OpenArchive::Look::File))
{
    const std::int64_t fileSize = m_archive->identity().size;
    const std::int64_t position = entry.position;
    // An entry of 20 bytes at 90 in a file of 100 gets 10; a position outside leaves 0.
    if (position >= 0 && position <= fileSize)
        m_size = std::clamp<std::int64_t>(entry.size, 0, fileSize - position);
}

void EntryBytes::read(std::int64_t offset, void *dst, std::size_t n)
{
    m_archive->checkUnchanged(OpenArchive::Look::File);
    m_file.readAt(m_entry.position + offset, dst, n);
}

} // namespace quarn
