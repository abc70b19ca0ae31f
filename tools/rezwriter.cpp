#include "tools/rezwriter.h"

#include <fstream>
#include <stdexcept>

namespace quarn::rezwriter {

std::string tagBytes(std::string_view tag)
{
    std::string bytes(tag.rbegin(), tag.rend());
    bytes.resize(4, '\0');
    return bytes;
}

RezImage::RezImage(std::size_t signatureOffset)
    : m_bytes(HeaderSize, '\0')
{
    m_bytes.replace(signatureOffset, 6, "RezMgr");
}

void RezImage::setRoot(std::int32_t position, std::int32_t size)
{
    putInt32(131, position);
    putInt32(135, size);
}

void RezImage::putInt32(std::size_t offset, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + i] = static_cast<char>(v >> (8 * i));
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
    const std::size_t at = appendHead(0, position, size);
    m_bytes.append(8, '\0');
    m_bytes.append(tag4);
    m_bytes.append(4, '\0');
    m_bytes.append(name);
    m_bytes.append(2, '\0'); // the name's NUL, then the byte after it
    return at;
}

std::size_t RezImage::appendDirEntry(std::int32_t position, std::int32_t size, std::string_view name)
{
    const std::size_t at = appendHead(1, position, size);
    m_bytes.append(4, '\0');
    m_bytes.append(name);
    m_bytes.push_back('\0');
    return at;
}

namespace {

void appendData(RezImage &image, const DirSpec &dir, std::vector<std::int32_t> &positions)
{
    for (const FileSpec &file : dir.files)
        positions.push_back(static_cast<std::int32_t>(image.appendBytes(file.data)));
    for (const DirSpec &sub : dir.dirs)
        appendData(image, sub, positions);
}

struct Extent {
    std::int32_t position;
    std::int32_t size;
};

Extent appendDirectory(RezImage &image, const DirSpec &dir, const std::vector<std::int32_t> &positions,
                       std::size_t &next)
{
    const std::int32_t start = image.size();
    for (const FileSpec &file : dir.files) {
        const std::int32_t size = static_cast<std::int32_t>(file.data.size());
        if (file.kind == 0)
            image.appendFileEntry(positions[next], size, tagBytes(file.tag), file.name);
        else
            image.appendHead(file.kind, positions[next], size);
        ++next;
    }
    std::vector<std::size_t> heads;
    for (const DirSpec &sub : dir.dirs)
        heads.push_back(image.appendDirEntry(0, 0, sub.name));
    const Extent extent{start, image.size() - start};
    for (std::size_t i = 0; i < dir.dirs.size(); ++i) {
        const Extent sub = appendDirectory(image, dir.dirs[i], positions, next);
        image.putInt32(heads[i] + 4, sub.position);
        image.putInt32(heads[i] + 8, sub.size);
    }
    return extent;
}

} // namespace

std::string buildArchive(const DirSpec &root)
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
    std::string dtx(8, '\0');
    dtx += static_cast<char>(width & 0xFF);
    dtx += static_cast<char>(width >> 8);
    dtx += static_cast<char>(height & 0xFF);
    dtx += static_cast<char>(height >> 8);
    dtx.append(32, '\0');
    for (const std::uint32_t rgb : palette) {
        dtx += '\0';
        dtx += static_cast<char>(rgb >> 16);
        dtx += static_cast<char>(rgb >> 8);
        dtx += static_cast<char>(rgb);
    }
    dtx.append(indices);
    return dtx;
}

void writeFile(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace quarn::rezwriter
