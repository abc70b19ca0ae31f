#pragma once

#include "preview/texturereader.h"

#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The palette files that paint programs read and write.
enum class PaletteFormat {
    Gimp,  // .gpl: GIMP's text palette
    Jasc,  // .pal: Paint Shop Pro's JASC-PAL text palette
    Adobe, // .act: Adobe's colour table, 768 bytes of red, green, blue
};

// The format a file named `path` is written in, by its extension in any
// case; none for another extension or none at all.
std::optional<PaletteFormat> paletteFormatOf(std::string_view path);

// The bytes of a palette file holding all 256 colours of `palette` in
// index order. `name` is GIMP's "Name:" line (a line break or other
// control character in it becomes a space); the other formats have none.
std::string paletteFileBytes(const PictureRows::Palette &palette, PaletteFormat format, std::string_view name);

} // namespace quarn
