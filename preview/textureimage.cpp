/*
 * Decides which entries become pictures and moves whole pictures between row-by-row reading and
 * memory, where rows lie packed at width * 3 bytes without padding.
 */
#include "preview/textureimage.h"

#include "archive/entryrecord.h"

#include <algorithm>

namespace quarn {

bool isDtxTexture(const EntryRecord &entry)
{
    return entry.isFile() && entry.typeTag.view() == "DTX";
}

void ImageRows::readRow(std::uint8_t *rgb)
{
    const std::size_t stride = static_cast<std::size_t>(m_image.width) * 3;
    // m_next moves on with each call and never returns, so the object serves one pass of at most
    // m_image.height rows.
    std::copy_n(m_image.pixels.data() + stride * static_cast<std::size_t>(m_next++), stride, rgb);
}

RgbImage readWhole(PictureRows &rows)
{
    RgbImage image;
    image.width = rows.width();
    image.height = rows.height();
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    image.pixels.resize(stride * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows.readRow(image.pixels.data() + stride * static_cast<std::size_t>(y));
    return image;
}

RgbImage readTextureImage(const OpenArchive &archive, const EntryRecord &entry)
{
    // Opening checks the data's length, so a short texture throws before readWhole allocates its
    // pixels.
    TextureReader texture = TextureReader::fromArchive(archive, entry);
    return readWhole(texture);
}

} // namespace quarn
