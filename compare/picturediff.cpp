/*
 * Compares two decoded pictures and, where both have one, their palettes. The palettes come first,
 * so their changes are listed even when the sizes differ and no pixel is compared.
 */
#include "compare/picturediff.h"

#include <algorithm>
#include <cstring>

namespace quarn {

PictureDiff diffPictures(const RgbImage &before, const RgbImage &after, const PictureRows::Palette *beforePalette,
                         const PictureRows::Palette *afterPalette)
{
    PictureDiff diff;
    if (beforePalette && afterPalette)
        for (int i = 0; i < 256; ++i)
            if (std::memcmp(beforePalette->rgb[i], afterPalette->rgb[i], 3) != 0) {
                PaletteChange change{i, {}, {}};
                std::copy_n(beforePalette->rgb[i], 3, change.before.begin());
                std::copy_n(afterPalette->rgb[i], 3, change.after.begin());
                diff.palette.push_back(change);
            }
    diff.sameSize = before.width == after.width && before.height == after.height;
    if (!diff.sameSize)
        return diff;
    // Widened before multiplying, so that the product is not limited to an int.
    diff.pixels = static_cast<std::int64_t>(before.width) * before.height;
    diff.changed.assign(static_cast<std::size_t>(diff.pixels), 0);
    // Pixels are three bytes each without row padding: in a picture 10 wide, column 2 of row 1 is
    // i = 12, at byte 36.
    for (std::size_t i = 0; i < diff.changed.size(); ++i)
        if (std::memcmp(&before.pixels[i * 3], &after.pixels[i * 3], 3) != 0) {
            diff.changed[i] = 1;
            ++diff.differing;
        }
    return diff;
}

} // namespace quarn
