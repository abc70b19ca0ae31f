#include "preview/palettefile.h"

#include <cctype>
#include <cstdio>

namespace quarn {

namespace {

constexpr int Colours = 256;

bool endsWithFolded(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != suffix[i])
            return false;
    return true;
}

// GIMP reads the rest of the "Name:" line as the name: one line, no controls.
std::string oneLine(std::string_view name)
{
    std::string line(name);
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return line;
}

// GIMP's own layout: 16 columns in its palette view, each colour's
// components right-aligned in three places, a tab, and a name.
std::string gimpPalette(const PictureRows::Palette &palette, std::string_view name)
{
    std::string text = "GIMP Palette\nName: " + oneLine(name) + "\nColumns: 16\n#\n";
    for (int i = 0; i < Colours; ++i) {
        char line[48];
        const int length = std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", palette.rgb[i][0],
                                         palette.rgb[i][1], palette.rgb[i][2], i);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

// JASC-PAL, version 0100, with the CR LF line ends Paint Shop Pro writes.
std::string jascPalette(const PictureRows::Palette &palette)
{
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(Colours) + "\r\n";
    for (int i = 0; i < Colours; ++i)
        text += std::to_string(palette.rgb[i][0]) + ' ' + std::to_string(palette.rgb[i][1]) + ' '
                + std::to_string(palette.rgb[i][2]) + "\r\n";
    return text;
}

// Adobe's colour table: red, green and blue of each colour, nothing more.
// (A 772-byte variant appends a count, which a full table does without.)
std::string adobePalette(const PictureRows::Palette &palette)
{
    return std::string(reinterpret_cast<const char *>(palette.rgb), sizeof palette.rgb);
}

} // namespace

std::optional<PaletteFormat> paletteFormatOf(std::string_view path)
{
    if (endsWithFolded(path, ".gpl"))
        return PaletteFormat::Gimp;
    if (endsWithFolded(path, ".pal"))
        return PaletteFormat::Jasc;
    if (endsWithFolded(path, ".act"))
        return PaletteFormat::Adobe;
    return std::nullopt;
}

std::string paletteFileBytes(const PictureRows::Palette &palette, PaletteFormat format, std::string_view name)
{
    switch (format) {
    case PaletteFormat::Gimp: return gimpPalette(palette, name);
    case PaletteFormat::Jasc: return jascPalette(palette);
    case PaletteFormat::Adobe: return adobePalette(palette);
    }
    return {};
}

} // namespace quarn
