/*
 * Copies one entry in pieces through a borrowed reader. The reader is positioned only once, in the
 * constructor, so nothing else may move it until the last piece is copied.
 */
#include "export/piecedfile.h"

#include "export/exportentry.h"
#include "platform/binaryfile.h"

#include <algorithm>

namespace quarn {

PiecedFile::PiecedFile(std::size_t item, const EntryRecord &entry, const Folder &folder, BinaryFile &reader)
    : m_item(item)
    , m_entry(entry)
    , m_reader(reader)
    , m_file(folder, ripFileName(entry))
    , m_remaining(entry.size)
{
    m_reader.seek(entry.position);
}

std::int64_t PiecedFile::copyPiece(std::int64_t bytes)
{
    // With 10 bytes left, pieces of 4 copy 4, 4, 2.
    const std::int64_t piece = std::min(m_remaining, bytes);
    m_reader.copyTo(m_file.file(), piece);
    m_remaining -= piece;
    return piece;
}

RipNaming PiecedFile::name(const ArchiveStack &archives, bool replace)
{
    return nameRippedFile(m_file, m_entry, archives, replace);
}

} // namespace quarn
