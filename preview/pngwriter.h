#pragma once

#include <string>
#include <vector>

namespace quarn {

class BinaryFile;
class PictureRows;
class SaveFile;
struct RgbImage;

// The picture as a PNG file's bytes: 8-bit RGB, fully opaque.
std::vector<unsigned char> encodePng(PictureRows &rows);

// Writes the picture into `file` as PNG, a row at a time as the rows come;
// committing the file is the caller's. Throws IoError.
void writePng(PictureRows &rows, SaveFile &file);
// The same into a file opened for writing (standard output, say).
void writePng(PictureRows &rows, BinaryFile &file);

// Writes the picture as the PNG file `path`, replacing what had that name,
// and only once it is complete. Throws IoError.
void writePng(PictureRows &rows, const std::string &path);
void writePng(const RgbImage &image, const std::string &path);

} // namespace quarn
