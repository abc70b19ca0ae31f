#pragma once

// Writes REZ archives and DTX textures in memory, for the tests, the sample
// archive, the benchmark's generator and the fuzzers' seeds.

#include "archive/rezformat.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::rezwriter {

// The four bytes of a type tag as stored: back to front, padded with NULs.
std::string tagBytes(std::string_view tag);

// An archive image built entry by entry, for layouts of any shape.
class RezImage {
public:
    static constexpr std::size_t HeaderSize = rez::HeaderSize;

    // A header with "RezMgr" at `signatureOffset` and the root fields zero.
    explicit RezImage(std::size_t signatureOffset = 0);

    void setRoot(std::int32_t position, std::int32_t size);
    void putInt32(std::size_t offset, std::int32_t value);

    // Each append returns the offset at which the appended bytes start.
    std::size_t appendInt32(std::int32_t value);
    std::size_t appendBytes(std::string_view bytes);
    std::size_t appendFileEntry(std::int32_t position, std::int32_t size, std::string_view tag4,
                                std::string_view name);
    std::size_t appendDirEntry(std::int32_t position, std::int32_t size, std::string_view name);
    std::size_t appendHead(std::int32_t kind, std::int32_t position, std::int32_t size);

    std::int32_t size() const { return static_cast<std::int32_t>(m_bytes.size()); }
    const std::string &bytes() const { return m_bytes; }
    std::string &bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

struct FileLayout {
    std::string name;
    std::string tag; // as the reader returns it, e.g. "DTX"
    std::string data;
    std::int32_t kind = 0; // other than 0: an unrecognised entry's head only
};

struct DirLayout {
    std::string name;
    std::vector<FileLayout> files;
    std::vector<DirLayout> dirs;
};

// An archive holding `root`: header, then every file's data, then the
// directories, each one's files before its sub-directories.
std::string buildArchive(const DirLayout &root);

// An archive whose root begins a chain of `depth` directories, each named
// "d" and holding only the next; the last names an empty directory.
std::string deepChainArchive(int depth);

// A DTX texture: width, height, 256 palette colours as 0xRRGGBB and one
// palette index per pixel, top row first.
std::string makeDtx(std::uint16_t width, std::uint16_t height, const std::array<std::uint32_t, 256> &palette,
                    std::string_view indices);

void writeFile(const std::string &path, std::string_view bytes);

// Writes an archive of one entry NAME.TAG of `size` bytes that begin with
// `head`: the archive's directory first, the entry's data last, its rest a
// hole of the file (so a huge one costs no disk and is written at once).
void writeSparseArchive(const std::string &path, std::string_view name, std::string_view tag,
                        std::string_view head, std::int64_t size);

} // namespace quarn::rezwriter
