#pragma once

#include "archive/entryrecord.h"
#include "export/bulkpictures.h"
#include "platform/savefile.h"

#include <cstddef>
#include <cstdint>

namespace quarn {

class ArchiveStack;
class BinaryFile;
class Folder;

// An entry of a rip too large for one step, copied a piece a step into a
// file with no name, so that a caller can show progress and cancel inside
// it; named once whole. Dropped before that, the file is removed.
class PiecedFile {
public:
    // The file of the plan's item `item`, made in `folder` with no name;
    // `reader`, which reads the entry's archive, is put at its data.
    // Throws IoError.
    PiecedFile(std::size_t item, const EntryRecord &entry, const Folder &folder, BinaryFile &reader);

    std::size_t item() const { return m_item; }
    // Copies the next piece of at most `bytes`; returns how many it copied.
    // Throws IoError.
    std::int64_t copyPiece(std::int64_t bytes);
    bool whole() const { return m_remaining == 0; }
    // Names the whole file; see nameRippedFile(). Throws IoError.
    RipNaming name(const ArchiveStack &archives, bool replace);

private:
    std::size_t m_item;
    const EntryRecord &m_entry;
    BinaryFile &m_reader;
    SaveFile m_file;
    std::int64_t m_remaining;
};

} // namespace quarn
