#pragma once

#include "archive/openarchive.h"
#include "platform/binaryfile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quarn {

class OpenArchive;
struct EntryRecord;

// The bytes of one sound: an entry's data in an archive, a file of its
// own, or bytes in memory. Its length is fixed when it is made, bounded by
// both what the entry records and what the file holds, and nothing is ever
// read past it.
class SoundSource {
public:
    // Throws SoundError for an entry that lies outside the archive, IoError
    // when the archive cannot be read or has changed on disk.
    static SoundSource fromArchive(const OpenArchive &archive, const EntryRecord &entry);
    static SoundSource fromFile(const std::string &path); // throws IoError
    static SoundSource fromBytes(std::string bytes);

    std::int64_t length() const { return m_length; }

    // Copies up to `size` bytes from `offset` into `target`; returns how many,
    // fewer only at the end. Throws IoError when the file has shrunk since,
    // and IoError(FileChanged) for an archive that is no longer the file it
    // was read from: its new bytes are never played as the entry's.
    std::size_t readAt(std::int64_t offset, void *target, std::size_t size);

private:
    SoundSource() = default;

    BinaryFile m_file; // closed when the bytes are in memory
    std::optional<ArchiveIdentity> m_archive; // what the archive was, for one read from an archive
    std::string m_bytes;
    std::int64_t m_start = 0; // in the file
    std::int64_t m_length = 0;
};

} // namespace quarn
