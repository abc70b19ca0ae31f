#pragma once

#include "platform/binaryfile.h"

#include <QIODevice>

#include <cstdint>

namespace quarn {

class OpenArchive;
struct EntryRecord;

// An entry's bytes as a read-only device, for Qt's readers: read where they
// are asked for, never all at once, and never past the entry's recorded
// size or the archive's end. A read of a changed archive fails (and the
// reader then sees the entry end there).
class EntryDevice : public QIODevice {
    Q_OBJECT

public:
    // Throws IoError when the archive cannot be read (FileChanged, ...).
    EntryDevice(const OpenArchive &archive, const EntryRecord &entry);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    BinaryFile m_file;
    std::int64_t m_start;
    qint64 m_size;
};

} // namespace quarn
