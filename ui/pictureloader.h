#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>

namespace quarn {

struct InspectedEntry;

// The largest picture the inspector shows, in pixels: 8192 x 4096. Its
// colours take 128 MiB as the screen wants them; a texture's header may
// claim 65535 x 65535.
inline constexpr std::int64_t MaxPicturePixels = std::int64_t(1) << 25;

// A picture read from an entry for the inspector: the image, or the
// sentence that tells why there is none.
struct LoadedPicture {
    // Format_Indexed8 where the picture is one of indices into a palette
    // (its colour table is the palette, of up to 256 colours); otherwise
    // 32-bit, with alpha where the picture has it.
    QImage image;
    QString kind;    // "DTX texture", "PNG picture", ...
    QString problem; // empty when there is an image

    bool isIndexed() const { return image.format() == QImage::Format_Indexed8; }
};

// Reads `entry` as a picture: a DTX texture or a PCX picture (by its
// header, whatever its tag says), or PNG, BMP, JPEG, GIF or TGA through
// Qt's image readers. The
// size is read from the header first, and a picture past MaxPicturePixels
// refused before any pixel is; reading ends early, with no picture, once
// `stop` is set. For a worker thread; never throws.
LoadedPicture loadPicture(const InspectedEntry &entry, const std::atomic<bool> &stop);

// "The picture is 60,000 x 60,000 pixels: too large to show (the limit is
// 33,554,432 pixels)."
QString tooLargeText(std::int64_t width, std::int64_t height);

} // namespace quarn
