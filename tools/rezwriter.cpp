/*
 * Lays out archive images and textures as byte strings, and writes files. RezImage grows one
 * string: its append calls return where their bytes begin, and putInt32() goes back to fill in
 * values that were not known yet. buildArchive() walks the layout twice, first for the data of the
 * files, then for the directories that point to it, and sets the root fields last. Both walks use
 * one list of positions, so their orders must stay alike.
 */
#include "tools/rezwriter.h"

#include "platform/endian.h"
#include "preview/dtxformat.h"

#include <fstream>
#include <stdexcept>

namespace quarn::rezwriter {

std::string tagBytes(std::string_view tag)
{
    // The letters are reversed and then padded, so DTX is stored as X, T, D, NUL. A tag longer
    // than the field loses its leading letters.
    std::string bytes(tag.rbegin(), tag.rend());
    bytes.resize(rez::TypeTagBytes, '\0');
    return bytes;
}

RezImage::RezImage(std::size_t signatureOffset)
    : m_bytes(HeaderSize, '\0')
{
    m_bytes.replace(signatureOffset, rez::Signature.size(), rez::Signature);
}

void RezImage::setRoot(std::int32_t position, std::int32_t size)
{
    putInt32(rez::RootPositionOffset, position);
    putInt32(rez::RootSizeOffset, size);
}

void RezImage::putInt32(std::size_t offset, std::int32_t value)
{
    // Writes in place: the four bytes from offset must already exist, which is why appendInt32()
    // resizes first.
    writeInt32LE(m_bytes.data() + offset, value);
}

std::size_t RezImage::appendInt32(std::int32_t value)
{
    const std::size_t at = m_bytes.size();
    m_bytes.resize(at + 4);
    putInt32(at, value);
    return at;
}

std::size_t RezImage::appendBytes(std::string_view bytes)
{
    const std::size_t at = m_bytes.size();
    m_bytes.append(bytes);
    return at;
}

std::size_t RezImage::appendHead(std::int32_t kind, std::int32_t position, std::int32_t size)
{
    const std::size_t at = appendInt32(kind);
    appendInt32(position);
    appendInt32(size);
    return at;
}

std::size_t RezImage::appendFileEntry(std::int32_t position, std::int32_t size, std::string_view tag4,
                                      std::string_view name)
{
    const std::size_t at = appendHead(rez::FileKind, position, size);
    m_bytes.append(rez::FileGapBeforeTag, '\0');
    m_bytes.append(tag4);
    m_bytes.append(rez::FileGapBeforeName, '\0');
    m_bytes.append(name);
    m_bytes.push_back('\0');
    m_bytes.append(rez::FileGapAfterName, '\0');
    return at;
}

std::size_t RezImage::appendDirEntry(std::int32_t position, std::int32_t size, std::string_view name)
{
    const std::size_t at = appendHead(rez::DirectoryKind, position, size);
    m_bytes.append(rez::DirectoryGapBeforeName, '\0');
    m_bytes.append(name);
    m_bytes.push_back('\0');
    return at;
}

namespace {

void appendData(RezImage &image, const DirLayout &dir, std::vector<std::int32_t> &positions)
{
    // This directory's files come before those below it, the order in which appendDirectory()
    // takes the positions back.
    for (const FileLayout &file : dir.files)
        positions.push_back(static_cast<std::int32_t>(image.appendBytes(file.data)));
    for (const DirLayout &sub : dir.dirs)
        appendData(image, sub, positions);
}

struct Extent {
    std::int32_t position;
    std::int32_t size;
};

Extent appendDirectory(RezImage &image, const DirLayout &dir, const std::vector<std::int32_t> &positions,
                       std::size_t &next)
{
    const std::int32_t start = image.size();
    for (const FileLayout &file : dir.files) {
        const std::int32_t size = static_cast<std::int32_t>(file.data.size());
        if (file.kind == 0)
            image.appendFileEntry(positions[next], size, tagBytes(file.tag), file.name);
        else
            image.appendHead(file.kind, positions[next], size);
        // Also done for unrecognised kinds, since appendData() stored a position for them;
        // skipping one would shift the data of the files after it.
        ++next;
    }
    std::vector<std::size_t> heads;
    // The children are not written yet, so their heads get zeros and are remembered for patching.
    for (const DirLayout &sub : dir.dirs)
        heads.push_back(image.appendDirEntry(0, 0, sub.name));
    // Measured before the recursion, so the size covers this directory's own entries: with 50
    // bytes of them from 200, the extent is 200 and 50, and the first child begins at 250.
    const Extent extent{start, image.size() - start};
    for (std::size_t i = 0; i < dir.dirs.size(); ++i) {
        const Extent sub = appendDirectory(image, dir.dirs[i], positions, next);
        // A head is three 4-byte fields, kind, position and size, hence the offsets 4 and 8.
        image.putInt32(heads[i] + 4, sub.position);
        image.putInt32(heads[i] + 8, sub.size);
    }
    return extent;
}

} // namespace

std::string buildArchive(const DirLayout &root)
{
    RezImage image;
    std::vector<std::int32_t> positions;
    appendData(image, root, positions);
    std::size_t next = 0;
    const Extent extent = appendDirectory(image, root, positions, next);
    image.setRoot(extent.position, extent.size);
    return std::move(image.bytes());
}

std::string makeDtx(std::uint16_t width, std::uint16_t height, const std::array<std::uint32_t, 256> &palette,
                    std::string_view indices)
{
    std::string dtx(dtx::PixelsOffset, '\0');
    writeUInt16LE(dtx.data() + dtx::WidthOffset, width);
    writeUInt16LE(dtx.data() + dtx::HeightOffset, height);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        char *entry = dtx.data() + dtx::PaletteOffset + i * dtx::PaletteEntryBytes;
        // The casts keep the low byte: 0x07F803 gives 0x07, 0xF8 and 0x03.
        entry[dtx::PaletteRed] = static_cast<char>(palette[i] >> 16);
        entry[dtx::PaletteGreen] = static_cast<char>(palette[i] >> 8);
        entry[dtx::PaletteBlue] = static_cast<char>(palette[i]);
    }
    dtx.append(indices);
    return dtx;
}

std::string deepChainArchive(int depth)
{
    // Level i is one directory entry naming level i + 1, which follows it.
    RezImage image;
    const std::int32_t start = image.size();
    // The 2 is the name "d" and its NUL.
    const std::int32_t entrySize = static_cast<std::int32_t>(rez::EntryHeadSize + rez::DirectoryGapBeforeName + 2);
    // The position is worked out before the append, so it names the byte just after this entry.
    // With depth 2 and entries of n bytes from s, the first points to s + n and the second to s +
    // 2n, where the entry after the loop ends the chain.
    for (int i = 0; i < depth; ++i)
        image.appendDirEntry(image.size() + entrySize, entrySize, "d");
    image.appendDirEntry(0, 0, "d");
    image.setRoot(start, entrySize);
    return std::move(image.bytes());
}

void writeSparseArchive(const std::string &path, std::string_view name, std::string_view tag,
                        std::string_view head, std::int64_t size)
{
    RezImage image;
    const std::int32_t dirAt = image.size();
    image.appendFileEntry(0, static_cast<std::int32_t>(size), tagBytes(tag), name);
    const std::int32_t dirSize = image.size() - dirAt;
    const std::int32_t dataAt = image.size();
    // The data's position depends on the length of the entry, so it is patched in once the
    // directory is written.
    image.putInt32(static_cast<std::size_t>(dirAt) + 4, dataAt);
    image.setRoot(dirAt, dirSize);
    image.appendBytes(head);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(image.bytes().data(), static_cast<std::streamsize>(image.bytes().size()));
    // Writing one byte past the end sets the length: data at 200 with size 1000 puts the NUL at
    // 1199. The size must exceed the length of head, or the NUL falls on head's bytes.
    out.seekp(dataAt + size - 1);
    out.put('\0');
    // A failed open, write or seek leaves the stream failed, so this one test covers them; waiting
    // for the destructor would lose the error.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace quarn::rezwriter
