/*
 * Checks the PCX reader from both sides: the pixels it gets from valid pictures and the message it
 * gives for broken ones. Pictures are built in memory as strings, then handed over as bytes, as a
 * file of their own or as an entry inside a larger file that the fixture writes. Two tables carry
 * the cases, one with the expected pixels, the other with the exact message. An outside tool reads
 * the valid pictures as well, so a mistake shared by builder and reader would still show.
 */
#include "preview/pcxreader.h"
#include "preview/pngwriter.h"
#include "tests/support/testsupport.h"
#include "tools/pcxbuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using namespace std::string_literals;

namespace {

std::array<std::uint32_t, 256> distinctPalette()
{
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | i / 2;
    return palette;
}

// Works out the expected RGB bytes from the palette alone, without the reader: with
// distinctPalette(), index 5 becomes 5, 250, 2.
std::string rgbOf(const std::array<std::uint32_t, 256> &palette, std::string_view indices)
{
    std::string rgb;
    for (const char c : indices) {
        // A plain char may be signed, and an index such as 0xC8 would then become a huge
        // subscript; the cast keeps it at 200.
        const std::uint32_t colour = palette[static_cast<unsigned char>(c)];
        rgb += {static_cast<char>(colour >> 16), static_cast<char>(colour >> 8), static_cast<char>(colour)};
    }
    return rgb;
}

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Every row of `rows` as RGB, or as indices.
std::string allRows(PictureRows &rows, bool indices)
{
    std::string all;
    // One buffer serves all rows: a byte a pixel for indices, three for RGB.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.width()) * (indices ? 1 : 3));
    for (int y = 0; y < rows.height(); ++y) {
        if (indices)
            rows.readIndexRow(row.data());
        else
            rows.readRow(row.data());
        all.append(row.begin(), row.end());
    }
    return all;
}

// Makes repeatable test bytes. The i / 5 term shifts the sequence by one every five bytes, so it
// is not a plain multiple of `step`.
std::string pattern(std::size_t length, unsigned step)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes += static_cast<char>((i * step + i / 5) & 0xFF);
    return bytes;
}

struct ValidCase {
    const char *name;
    std::string pcx;
    int width, height;
    std::string rgb;
    std::string indices; // empty for a picture without a palette
};

std::vector<ValidCase> validCases()
{
    const auto palette = distinctPalette();
    std::vector<ValidCase> cases;
    // A byte with its two top bits set is a run count in its low six bits: bare, 0xC8 would mean a
    // run of 8 and 0xFF one of 63. Such a pixel has to be stored as a run of one, 0xC1 and then
    // the value.
    const std::string small = "\x05\xC8\x07\x00\x09\xFF"s; // 0xC8 and 0xFF read as runs unless written as one
    cases.push_back({"3 x 2 of 256 colours", pcxbuilder::indexedPcx(3, 2, palette, small), 3, 2, rgbOf(palette, small),
                     small});
    // A run holds at most 63 pixels, so the 150 equal ones need at least three (63 + 63 + 24) and
    // the 200 at least four (3 * 63 + 11), with changing pixels between them.
    const std::string wide = std::string(150, '\x11') + pattern(50, 37) + std::string(200, '\xEE');
    cases.push_back({"400 x 1 with runs of 63", pcxbuilder::indexedPcx(400, 1, palette, wide), 400, 1,
                     rgbOf(palette, wide), wide});
    const std::string tall = pattern(2 * 300, 91);
    cases.push_back({"2 x 300", pcxbuilder::indexedPcx(2, 300, palette, tall), 2, 300, rgbOf(palette, tall), tall});
    const std::string rgb = pattern(5 * 3 * 3, 29);
    cases.push_back({"5 x 3 in three planes", pcxbuilder::rgbPcx(5, 3, rgb), 5, 3, rgb, ""});

    // Corners away from 0,0, and rows padded well past the picture: only
    // the size counts, and padding is not shown.
    pcxbuilder::Header offset = pcxbuilder::headerFor(2, 2, 1);
    // Both corners belong to the picture: 11 - 10 + 1 = 2 across and 301 - 300 + 1 = 2 down. Of
    // the 6 bytes in a row, the last 4 are padding.
    offset.xMin = 10, offset.xMax = 11, offset.yMin = 300, offset.yMax = 301, offset.bytesPerLine = 6;
    cases.push_back({"2 x 2 at 10,300 with rows of 6",
                     pcxbuilder::header(offset) + pcxbuilder::runs("\x01\x02\x7F\x7F\x7F\x7F") +
                         pcxbuilder::runs("\x03\x04\x00\x00\x00\x00"s) + pcxbuilder::paletteTrailer(palette),
                     2, 2, rgbOf(palette, "\x01\x02\x03\x04"), "\x01\x02\x03\x04"});

    // A run that goes on past the end of its row, and one of no bytes.
    pcxbuilder::Header across = pcxbuilder::headerFor(2, 2, 1);
    // 0xC3 0x21 is three pixels of 0x21: two fill the first row, the third opens the second. 0xC0
    // 0x55 is a run of none, whose value byte must still be skipped, and 0x22 stands for itself as
    // the last pixel.
    cases.push_back({"a run across two rows",
                     pcxbuilder::header(across) + "\xC3\x21\xC0\x55\x22"s + pcxbuilder::paletteTrailer(palette), 2, 2,
                     rgbOf(palette, "\x21\x21\x21\x22"), "\x21\x21\x21\x22"});
    return cases;
}

struct ErrorCase {
    const char *name;
    std::string pcx;
    const char *error;
};

// Most cases start from one valid 3 x 2 picture and spoil a single thing in it, so the message can
// be put down to that.
std::vector<ErrorCase> errorCases()
{
    const auto palette = distinctPalette();
    const std::string valid = pcxbuilder::indexedPcx(3, 2, palette, "abcdef");
    // Swaps in a changed header and keeps the rest of the valid picture, so its pixels and palette
    // are still in place.
    const auto withHeader = [&](auto change) {
        pcxbuilder::Header fields = pcxbuilder::headerFor(3, 2, 1);
        change(fields);
        return pcxbuilder::header(fields) + valid.substr(pcx::HeaderBytes);
    };
    std::string unmarked = valid;
    // The marker is the first byte of the trailer, just before the 768 bytes of colours, which
    // stay as they were.
    unmarked[unmarked.size() - pcx::PaletteTrailerBytes] = '\x0B';
    const std::string rgb = pcxbuilder::rgbPcx(4, 2, pattern(24, 7));
    // The least size of the huge picture comes from the longest run, 63 pixels in 2 bytes: 65535 *
    // 65535 = 4294836225 pixels need 68172004 runs, so 136344008 bytes. Corners from 5 to 4 give a
    // width of 4 - 5 + 1 = 0, hence no pixels.
    return {
        {"too short for a header", valid.substr(0, 100),
         "The PCX picture is too short for its header (the data has 100 bytes, a header 128)"},
        {"not a PCX picture", "\x89PNG" + valid.substr(4),
         "That is not a PCX picture (its first byte is 0x89, not 0x0A)"},
        {"not run-length encoded", withHeader([](auto &h) { h.encoding = 0; }),
         "The PCX picture is not run-length encoded (encoding 0), which cannot be read"},
        {"16 colours", withHeader([](auto &h) { h.bitsPerPixel = 4; }),
         "The PCX picture has 4 bits a pixel in 1 planes; only 8 bits in 1 plane (256 colours) or in 3 (RGB) can be "
         "read"},
        {"four planes", withHeader([](auto &h) { h.planes = 4; }),
         "The PCX picture has 8 bits a pixel in 4 planes; only 8 bits in 1 plane (256 colours) or in 3 (RGB) can be "
         "read"},
        {"corners the wrong way round", withHeader([](auto &h) { h.xMin = 5, h.xMax = 4; }),
         "The PCX picture has no pixels (its corners are 5,0 and 4,1)"},
        {"rows shorter than the picture", withHeader([](auto &h) { h.bytesPerLine = 2; }),
         "The PCX picture's rows hold 2 bytes a plane, fewer than its 3 pixels"},
        {"palette marker missing", unmarked,
         "The PCX picture has no 256-colour palette at its end (no 0x0C before its last 768 bytes)"},
        {"no room for a palette", valid.substr(0, 600),
         "The PCX picture has no 256-colour palette at its end (the data has 600 bytes)"},
        {"65535 x 65535 claimed by a small file",
         withHeader([](auto &h) { h.xMax = h.yMax = 65535, h.xMin = h.yMin = 1, h.bytesPerLine = 65535; }),
         "The PCX picture's data ends before its pixels do (65535 x 65535 pixels need at least 136344008 bytes of "
         "runs, the data has 8)"},
        {"cut in its second row", rgb.substr(0, rgb.size() - 3),
         "The PCX picture's data ends in row 2 of 2"},
    };
}

class PcxReaderTest : public ::testing::Test {
protected:
    // An archive-like file: some bytes, then the picture; returns its entry.
    EntryRecord place(const std::string &pcx)
    {
        // The bytes on both sides catch a reader that leaves its entry: the palette must be looked
        // for from the entry's end, not from the end of the file, which is four bytes further on.
        path = dir.write("p.rez", std::string(100, '\xEE') + pcx + "tail");
        return makeEntry("p", "PCX", 100, static_cast<std::int32_t>(pcx.size()));
    }

    TempDir dir;
    std::string path;
};

} // namespace

TEST_F(PcxReaderTest, PicturesReadAsImageMagickReadsThem)
{
    for (const ValidCase &c : validCases()) {
        // ImageMagick's reading first, so that the fixture is a PCX file as
        // others know it.
        const std::string file = dir.write("p.pcx", c.pcx);
        EXPECT_EQ(runTool(dir, "convert p.pcx -depth 8 rgb:-").out, c.rgb) << c.name;

        PcxReader fromBytes(bytesOf(c.pcx));
        const EntryRecord entry = place(c.pcx);
        PcxReader fromArchive = PcxReader::fromArchive(*archiveOver(path), entry);
        PcxReader fromFile = PcxReader::fromFile(file);
        for (PcxReader *rows : {&fromBytes, &fromArchive, &fromFile}) {
            EXPECT_EQ(rows->width(), c.width) << c.name;
            EXPECT_EQ(rows->height(), c.height) << c.name;
            // An empty `indices` marks an RGB picture, for which the reader must give a null
            // palette.
            EXPECT_EQ(rows->palette() != nullptr, !c.indices.empty()) << c.name;
        }
        // Rows are read in order and used up, so each way of reading gets a reader of its own: RGB
        // from the bytes, indices from the archive entry, the palette from the file.
        EXPECT_TRUE(allRows(fromBytes, false) == c.rgb) << c.name;
        if (c.indices.empty()) {
            EXPECT_TRUE(allRows(fromArchive, false) == c.rgb) << c.name;
            continue;
        }
        EXPECT_TRUE(allRows(fromArchive, true) == c.indices) << c.name;
        const PictureRows::Palette *palette = fromFile.palette();
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(palette->rgb[i][0] << 16 | palette->rgb[i][1] << 8 | palette->rgb[i][2], distinctPalette()[i]);
    }
}

TEST_F(PcxReaderTest, PictureOf256ColoursBecomesAnIndexedPng)
{
    const std::string indices = pattern(7 * 5, 53);
    PcxReader rows(bytesOf(pcxbuilder::indexedPcx(7, 5, distinctPalette(), indices)));
    writePng(rows, dir.file("out.png"), PngColours::Indexed);
    const IndexedPng read = readIndexedPng(dir, dir.file("out.png"));
    EXPECT_EQ(read.type, "Palette");
    const auto palette = distinctPalette();
    EXPECT_EQ(read.colourMap, std::vector<std::uint32_t>(palette.begin(), palette.end()));
    EXPECT_EQ(read.indices, indicesOf(indices));
}

TEST_F(PcxReaderTest, BrokenPicturesSayWhy)
{
    for (const ErrorCase &c : errorCases()) {
        // The reader is built and read inside the lambda, so an error counts whether the header or
        // a later row brings it out. Making it on the heap gives allRows() the lvalue it needs,
        // and it lives until the call is over.
        EXPECT_EQ(errorOf([&] { allRows(*std::make_unique<PcxReader>(bytesOf(c.pcx)), false); }), c.error)
            << c.name;
    }
    // From an archive, the entry is what is short; and an archive cut
    // short of its entry is told, as the palette lies at the entry's end.
    const EntryRecord entry = place(pcxbuilder::indexedPcx(3, 2, distinctPalette(), "abcdef").substr(0, 600));
    EXPECT_EQ(errorOf([&] { PcxReader::fromArchive(*archiveOver(path), entry); }),
              "The PCX picture has no 256-colour palette at its end (the entry has 600 bytes)");
    EntryRecord beyond = entry;
    // The file is 100 bytes of filler, 600 of picture and 4 of "tail", so from offset 100 it holds
    // 604 bytes, short of the 2000 now claimed.
    beyond.size = 2000;
    EXPECT_EQ(errorOf([&] { PcxReader::fromArchive(*archiveOver(path), beyond); }),
              "The PCX picture's data ends before the entry does (it has 2000 bytes, the archive holds 604)");
    EXPECT_EQ(errorOf([&] { PcxReader::fromFile(dir.write("empty.pcx", "")); }),
              "The PCX picture is too short for its header (the file has 0 bytes, a header 128)");
}

TEST_F(PcxReaderTest, CutOrFlippedPicturesEndInATextureErrorOrAPicture)
{
    // One picture with a palette and one in three planes, so that both layouts are tried with
    // damaged bytes.
    const std::string valids[] = {pcxbuilder::indexedPcx(3, 2, distinctPalette(), "\x05\xC8\x07\x00\x09\xFF"s),
                                  pcxbuilder::rgbPcx(3, 2, pattern(18, 11))};
    for (const std::string &valid : valids)
        forEachCutAndFlip(valid, [](const std::string &bytes, const std::string &what) {
            try {
                PcxReader rows(bytesOf(bytes));
                // The reader is asked whether it has a palette, because a changed byte in the
                // header can turn one layout into the other.
                allRows(rows, rows.palette() != nullptr);
            } catch (const TextureError &error) {
                // Another kind of exception is not caught here and fails the test; a picture that
                // still reads may have any pixels.
                EXPECT_NE(std::string(error.what()), "") << what;
            }
        });
}
