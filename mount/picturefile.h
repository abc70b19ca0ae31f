#pragma once

#include "platform/binaryfile.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace quarn {

class PictureRows;

// A picture rendered as PNG into a temporary file with no name, in $TMPDIR
// or /tmp: however many pictures are open and however large, they take disk,
// not the mount's memory, and the file goes with the last holder, whatever
// way the mount ends.
class PictureFile {
public:
    // Renders `rows` into a new file. Throws IoError, or whatever `rows` throws.
    explicit PictureFile(PictureRows &rows);

    std::int64_t size() const { return m_size; }
    // Reads up to `count` bytes from `offset`, fewer at the end. Returns the
    // number of bytes read or a negative errno value. Several threads may
    // read at once.
    ssize_t read(std::int64_t offset, char *buffer, std::size_t count) const;

private:
    BinaryFile m_file;
    std::int64_t m_size = 0;
};

} // namespace quarn
