#pragma once

#include <string>
#include <vector>

namespace quarn {

struct RgbImage;

// The image as a PNG file: 8-bit RGB, fully opaque.
std::vector<unsigned char> encodePng(const RgbImage &image);

// Writes the image as a PNG file at `path`, under a temporary name first so
// that a failure never leaves half a picture; an existing file is replaced.
// Throws IoError.
void writePng(const RgbImage &image, const std::string &path);

} // namespace quarn
