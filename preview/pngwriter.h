#pragma once

#include <string>
#include <vector>

namespace quarn {

class BinaryFile;
class PictureRows;
class SaveFile;
struct RgbImage;

// What a PNG holds of a picture, fully opaque and 8 bits a sample either way.
enum class PngColours {
    // The picture's colours. Rows with a palette are stored as that palette
    // and their indices, which is the same picture in a third of the bytes;
    // rows without one as RGB.
    Rgb,
    // The rows' palette (all 256 entries) and every pixel's index exactly as
    // readIndexRow() gives it, for a picture to be edited and put back with
    // its palette. Rows without a palette throw std::invalid_argument.
    Indexed,
};

// The picture as a PNG file's bytes.
std::vector<unsigned char> encodePng(PictureRows &rows, PngColours colours = PngColours::Rgb);

// Writes the picture into `file` as PNG, a row at a time as the rows come;
// committing the file is the caller's. Throws IoError.
void writePng(PictureRows &rows, SaveFile &file, PngColours colours = PngColours::Rgb);
// The same into a file opened for writing (standard output, say).
void writePng(PictureRows &rows, BinaryFile &file, PngColours colours = PngColours::Rgb);

// Writes the picture as the PNG file `path`, replacing what had that name,
// and only once it is complete. Throws IoError.
void writePng(PictureRows &rows, const std::string &path, PngColours colours = PngColours::Rgb);
void writePng(const RgbImage &image, const std::string &path, PngColours colours = PngColours::Rgb);

} // namespace quarn
