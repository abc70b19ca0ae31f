#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarn {

class ArchiveFile;

// The PNG pictures of a mount's textures. A picture is rendered when first
// wanted and held while anyone holds it (an open file does); the last few
// are held a little longer, so that the stat before an open and the open
// render once. Its size is remembered for good, and so is a texture that
// cannot be a picture.
class PictureCache {
public:
    using Picture = std::shared_ptr<const std::vector<unsigned char>>;

    // Pictures are read through `archive`'s descriptor, so they are of the
    // mounted file whatever its path names now.
    explicit PictureCache(ArchiveFile &archive);

    // The picture of the texture whose `size` bytes start at `position`,
    // known to the caller as `node`. Null when it cannot be rendered; then
    // `failure` tells why, the first time only.
    Picture picture(std::uint32_t node, std::int64_t position, std::int64_t size, std::string &failure);

    // The picture's size in bytes, rendering it when not known yet; 0 for a
    // texture that cannot be a picture.
    std::int64_t pictureSize(std::uint32_t node, std::int64_t position, std::int64_t size, std::string &failure);

private:
    struct Known {
        std::int64_t size = 0;
        bool failed = false;
        std::weak_ptr<const std::vector<unsigned char>> held;
    };

    Picture render(std::int64_t position, std::int64_t size);

    ArchiveFile &m_archive;
    std::unordered_map<std::uint32_t, Known> m_known;
    std::deque<Picture> m_recent;
    std::size_t m_recentBytes = 0;
};

} // namespace quarn
