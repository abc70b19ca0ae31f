#include "mount/picturecache.h"

#include "mount/archivefile.h"
#include "platform/binaryfile.h"
#include "preview/pngwriter.h"
#include "preview/texturereader.h"

#include <stdexcept>

namespace quarn {

namespace {

// Pictures held after the last open of each has been closed: this many at
// most, and no more bytes than this together, so that an archive of many
// huge textures cannot fill the memory through a listing.
constexpr std::size_t RecentPictures = 8;
constexpr std::size_t RecentBytes = 64 << 20;

// A picture is held whole in memory while open, so one of more pixels than
// this (8192 x 8192, up to about 200 MB as PNG) is refused: the sizes come
// from the archive, and a hostile one could ask for gigabytes.
constexpr std::int64_t MaxPixels = std::int64_t(8192) * 8192;

} // namespace

PictureCache::PictureCache(ArchiveFile &archive)
    : m_archive(archive)
{
}

PictureCache::Picture PictureCache::picture(std::uint32_t node, std::int64_t position, std::int64_t size,
                                            std::string &failure)
{
    Known &known = m_known[node];
    if (known.failed)
        return nullptr;
    if (Picture held = known.held.lock())
        return held;
    try {
        Picture rendered = render(position, size);
        known.size = static_cast<std::int64_t>(rendered->size());
        known.held = rendered;
        m_recent.push_back(rendered);
        m_recentBytes += rendered->size();
        while (m_recent.size() > RecentPictures || (m_recent.size() > 1 && m_recentBytes > RecentBytes)) {
            m_recentBytes -= m_recent.front()->size();
            m_recent.pop_front();
        }
        return rendered;
    } catch (const TextureError &error) {
        // The texture's own fault: for good, and told once.
        known.failed = true;
        failure = error.what();
    } catch (const std::exception &error) {
        failure = error.what();
    }
    return nullptr;
}

std::int64_t PictureCache::pictureSize(std::uint32_t node, std::int64_t position, std::int64_t size,
                                       std::string &failure)
{
    if (const auto known = m_known.find(node); known != m_known.end() && (known->second.failed || known->second.size > 0))
        return known->second.size;
    const Picture rendered = picture(node, position, size, failure);
    return rendered ? static_cast<std::int64_t>(rendered->size()) : 0;
}

PictureCache::Picture PictureCache::render(std::int64_t position, std::int64_t size)
{
    // The descriptor's own file, even when the path now names another.
    TextureReader reader(BinaryFile::readerOf(m_archive.fd()), position, size);
    if (std::int64_t(reader.width()) * reader.height() > MaxPixels)
        throw TextureError("The texture is too large to show as a picture (" + std::to_string(reader.width()) + " x "
                           + std::to_string(reader.height()) + ")");
    auto bytes = std::make_shared<const std::vector<unsigned char>>(encodePng(reader));
    if (!m_archive.unchanged(true))
        throw std::runtime_error("The archive changed while mounted");
    return bytes;
}

} // namespace quarn
