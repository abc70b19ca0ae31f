#pragma once

#include "preview/textureimage.h"

namespace quarn {

class PictureRows;

// The picture shrunk to fit within `size` x `size` pixels with its aspect
// kept, each new pixel the average of the area of old ones it covers; a
// picture that fits already comes back as it is, never enlarged. The rows
// are read once, so memory stays bounded by the result whatever the
// picture's size.
RgbImage scaledToFit(PictureRows &rows, int size);

} // namespace quarn
