#pragma once

#include "archive/entryrecord.h"
#include "archive/openarchive.h"
#include "inspect/bytesource.h"
#include "platform/binaryfile.h"

#include <cstdint>

namespace quarn {

// The bytes of one archive entry, as many as the archive holds of them: an
// entry whose recorded size runs past the archive's end (or whose position
// lies outside it) has only what lies within. Every read first looks at
// whether the archive is still the file it was read from, so a file
// changed on disk is told (IoError FileChanged), never read at old
// positions. One reader of its own, which several threads may read through
// at once.
class EntryBytes : public ByteSource {
public:
    // Throws IoError when the archive has changed or cannot be read.
    EntryBytes(ArchivePtr archive, const EntryRecord &entry);

    std::int64_t size() const override { return m_size; }
    // What the entry records, which size() may fall short of.
    std::int64_t recordedSize() const { return m_entry.size; }
    bool isCut() const { return m_size < recordedSize(); }
    void read(std::int64_t offset, void *dst, std::size_t n) override;

    const EntryRecord &entry() const { return m_entry; }
    const ArchivePtr &archive() const { return m_archive; }

private:
    ArchivePtr m_archive;
    EntryRecord m_entry;
    BinaryFile m_file;
    std::int64_t m_size = 0;
};

} // namespace quarn
