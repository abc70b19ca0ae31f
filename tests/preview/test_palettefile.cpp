/*
 * Checks the bytes of palette files in three formats: two of text lines, one of plain binary, and
 * how a format is chosen from a path. One palette with a known rule for each entry is formatted,
 * and the text is split into lines, checked for its exact header and parsed back into numbers to
 * compare with the same rule. The splitting is strict about line ends, so it also tells LF files
 * from CRLF ones.
 */
#include "preview/palettefile.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quarn;
using namespace std::string_literals;

namespace {

// Entry i: red i, green 255 - i, blue i * 7 mod 256.
PictureRows::Palette testPalette()
{
    PictureRows::Palette palette;
    for (int i = 0; i < 256; ++i) {
        palette.rgb[i][0] = static_cast<std::uint8_t>(i);
        palette.rgb[i][1] = static_cast<std::uint8_t>(255 - i);
        // The cast keeps the low byte: entry 37 gives 259, stored as 3, and entry 255 gives 1785,
        // stored as 249.
        palette.rgb[i][2] = static_cast<std::uint8_t>(i * 7);
    }
    return palette;
}

// Splits at each `end` and leaves it out of the lines. Text after the last one is not returned but
// fails the test.
std::vector<std::string> linesOf(const std::string &text, const std::string &end)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `start` moves past each line end found, so it equals the text's size just when the text
    // closes with one; an empty text gives no lines.
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

// Every colour of a palette file's colour lines, read as its readers do:
// three numbers separated by white space, anything after them ignored.
std::vector<std::array<int, 3>> coloursOf(const std::vector<std::string> &lines, std::size_t first)
{
    // `first` is the number of header lines to skip: 4 for a GIMP palette, 3 for a JASC one.
    std::vector<std::array<int, 3>> colours;
    for (std::size_t i = first; i < lines.size(); ++i) {
        std::istringstream line(lines[i]);
        std::array<int, 3> rgb{};
        line >> rgb[0] >> rgb[1] >> rgb[2];
        // The stream turns false if fewer than three numbers could be read; merely reaching the
        // end of the line after the third does not do that.
        EXPECT_TRUE(line) << lines[i];
        colours.push_back(rgb);
    }
    return colours;
}

std::vector<std::array<int, 3>> expectedColours()
{
    std::vector<std::array<int, 3>> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({i, 255 - i, (i * 7) % 256});
    return colours;
}

} // namespace

TEST(PaletteFileTest, FormatsAreKnownByTheirExtensionInAnyCase)
{
    // What counts is the part after the last dot of the file name: "sky.gpl.txt" is no palette,
    // the dot in "a.b/" does not matter, and a bare "gpl" has no extension.
    const struct {
        const char *path;
        std::optional<PaletteFormat> format;
    } cases[] = {
        {"sky.gpl", PaletteFormat::Gimp},   {"out/SKY.GPL", PaletteFormat::Gimp}, {"sky.pal", PaletteFormat::Jasc},
        {"sky.Pal", PaletteFormat::Jasc},   {"sky.act", PaletteFormat::Adobe},    {"a.b/sky.ACT", PaletteFormat::Adobe},
        {"sky.png", std::nullopt},          {"sky", std::nullopt},                {"gpl", std::nullopt},
        {"sky.gpl.txt", std::nullopt},      {"sky.acts", std::nullopt},           {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paletteFormatOf(c.path), c.format) << c.path;
}

TEST(PaletteFileTest, GimpPaletteHasItsHeaderAndAllColoursWithTheirIndex)
{
    const std::string text = paletteFileBytes(testPalette(), PaletteFormat::Gimp, "sky");
    const std::vector<std::string> lines = linesOf(text, "\n");
    ASSERT_EQ(lines.size(), 4u + 256u);
    EXPECT_EQ(lines[0], "GIMP Palette");
    EXPECT_EQ(lines[1], "Name: sky");
    EXPECT_EQ(lines[2], "Columns: 16");
    EXPECT_EQ(lines[3], "#");
    // Numbers are padded with spaces to three places, so the columns line up; a tab comes before
    // the index.
    EXPECT_EQ(lines[4], "  0 255   0\tIndex 0");
    EXPECT_EQ(lines[4 + 37], " 37 218   3\tIndex 37");
    EXPECT_EQ(lines[4 + 255], "255   0 249\tIndex 255");
    EXPECT_EQ(coloursOf(lines, 4), expectedColours());
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(PaletteFileTest, AGimpNameStaysOnItsLine)
{
    // Line feed, carriage return, tab and 0x7F each become one space. Left as it is, the line feed
    // would put a second "Columns:" line into the header and push the colours down by one.
    const std::string text = paletteFileBytes(testPalette(), PaletteFormat::Gimp, "sky\nColumns: 1\r\tx\x7F");
    const std::vector<std::string> lines = linesOf(text, "\n");
    ASSERT_EQ(lines.size(), 4u + 256u);
    EXPECT_EQ(lines[1], "Name: sky Columns: 1  x ");
    EXPECT_EQ(lines[2], "Columns: 16");
    // Text beyond ASCII (a name in UTF-8) is kept as it is.
    EXPECT_EQ(linesOf(paletteFileBytes(testPalette(), PaletteFormat::Gimp, "h\xC3\xBCgel"), "\n")[1],
              "Name: h\xC3\xBCgel");
}

TEST(PaletteFileTest, JascPaletteHasItsHeaderAndAllColoursWithCrLf)
{
    const std::string text = paletteFileBytes(testPalette(), PaletteFormat::Jasc, "ignored");
    // Splitting at CR LF means a line ended by LF alone would run into the next one and make the
    // count below wrong.
    const std::vector<std::string> lines = linesOf(text, "\r\n");
    ASSERT_EQ(lines.size(), 3u + 256u);
    EXPECT_EQ(lines[0], "JASC-PAL");
    EXPECT_EQ(lines[1], "0100");
    EXPECT_EQ(lines[2], "256");
    EXPECT_EQ(lines[3], "0 255 0");
    EXPECT_EQ(lines[3 + 255], "255 0 249");
    EXPECT_EQ(coloursOf(lines, 3), expectedColours());
    EXPECT_EQ(text.find("ignored"), std::string::npos);
}

TEST(PaletteFileTest, AdobeColourTableIsRedGreenBlueOfEachEntry)
{
    const std::string bytes = paletteFileBytes(testPalette(), PaletteFormat::Adobe, "ignored");
    // 256 entries of 3 bytes, with no header or count before or after them.
    ASSERT_EQ(bytes.size(), 768u);
    EXPECT_EQ(bytes.substr(0, 6), "\x00\xFF\x00\x01\xFE\x07"s);
    EXPECT_EQ(bytes.substr(765), "\xFF\x00\xF9"s);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bytes.substr(3 * i, 3), std::string({static_cast<char>(i), static_cast<char>(255 - i),
                                                       static_cast<char>(i * 7)}))
            << i;
}
