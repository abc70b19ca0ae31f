/*
 * Gives one bounded view of bytes, readAt(), over an archive entry, a file or memory. The
 * factories set m_start and m_length once, and offsets count from m_start. An open m_file tells
 * file-backed sources from memory ones, and m_archive is set only for archive entries, whose file
 * is compared with its recorded identity after each read.
 */
#include "sound/soundsource.h"

#include "archive/entryrecord.h"
#include "archive/openarchive.h"
#include "platform/ioerror.h"
#include "sound/soundinfo.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace quarn {

SoundSource SoundSource::fromArchive(const OpenArchive &archive, const EntryRecord &entry)
{
    SoundSource source;
    source.m_file = archive.reader();
    source.m_archive = archive.identity();
    const std::int64_t fileSize = source.m_file.size();
    if (entry.size < 0)
        throw SoundError("the entry's recorded size is negative (" + std::to_string(entry.size) + ")");
    if (entry.position < 0 || entry.position > fileSize)
        throw SoundError("the entry's data lies outside the archive (at " + std::to_string(entry.position)
                         + ", the archive holds " + std::to_string(fileSize) + " bytes)");
    source.m_start = entry.position;
    // Cut by subtraction, as position + size could overflow for a damaged record. With 1000 bytes
    // in the file, an entry at 900 of size 300 gets 100.
    source.m_length = std::min<std::int64_t>(entry.size, fileSize - entry.position);
    return source;
}

SoundSource SoundSource::fromFile(const std::string &path)
{
    SoundSource source;
    source.m_file = BinaryFile::openRead(path);
    source.m_length = source.m_file.size();
    return source;
}

SoundSource SoundSource::fromBytes(std::string bytes)
{
    SoundSource source;
    // Taken before the move, which leaves the string's contents unspecified.
    source.m_length = static_cast<std::int64_t>(bytes.size());
    source.m_bytes = std::move(bytes);
    return source;
}

std::size_t SoundSource::readAt(std::int64_t offset, void *target, std::size_t size)
{
    if (offset < 0 || offset >= m_length)
        return 0;
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), m_length - offset));
    if (!m_file.isOpen()) {
        std::memcpy(target, m_bytes.data() + offset, count);
        return count;
    }
    // Reads that follow on from each other need no seek.
    if (m_file.position() != m_start + offset)
        m_file.seek(m_start + offset);
    m_file.read(target, count);
    // Looked at after the read: bytes read while it was rewritten are
    // caught too.
    struct stat st {};
    if (m_archive && (::fstat(m_file.fd(), &st) != 0 || !(ArchiveIdentity::of(st) == *m_archive)))
        throw IoError(FileChanged);
    return count;
}

} // namespace quarn
