#include "ui/entrydevice.h"

#include "archive/entryrecord.h"
#include "archive/openarchive.h"

#include <algorithm>

namespace quarn {

EntryDevice::EntryDevice(const OpenArchive &archive, const EntryRecord &entry)
    : m_file(archive.reader())
    , m_start(std::max<std::int64_t>(entry.position, 0))
    // Data said to begin before the archive does is none at all, as the
    // hex view has it: never the archive's own first bytes.
    , m_size(entry.position < 0 ? 0
                                : std::clamp<std::int64_t>(m_file.size() - m_start, 0, std::max<std::int32_t>(entry.size, 0)))
{
    open(QIODevice::ReadOnly);
}

qint64 EntryDevice::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, m_size - pos());
    if (count <= 0)
        return 0;
    try {
        m_file.readAt(m_start + pos(), data, static_cast<std::size_t>(count));
    } catch (const std::exception &error) {
        setErrorString(QString::fromStdString(error.what()));
        return -1;
    }
    return count;
}

} // namespace quarn
