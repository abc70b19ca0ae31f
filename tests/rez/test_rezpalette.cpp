// Pictures that keep a texture's palette, and the palette as a file of its
// own: rez picture --indexed and --palette, rez extract --png --indexed.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using namespace std::string_literals;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// 256 distinct colours, so that ImageMagick's reading tells each pixel's
// index by its colour: red i, green 255 - i, blue i * 3 mod 256.
std::array<std::uint32_t, 256> distinctPalette()
{
    std::array<std::uint32_t, 256> palette{};
    // Red alone already makes each entry different. Green and blue run their own way, so swapped
    // channels would show as well. Entry 1 is 0x01FE03, and entry 255 is 0xFF00FD, since 765 &
    // 0xFF is 253; the palette test below spells out both.
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | ((i * 3) & 0xFF);
    return palette;
}

// 7 x 5 pixels whose indices go all over the palette.
const std::string Indices = [] {
    std::string indices;
    // The count must stay 7 * 5, the size given to makeDtx. 73 is odd and so shares no factor with
    // 256, which keeps all 35 indices different: 5, 78, 151, 224, then 297 wrapped to 41. Those
    // above 127 catch code that takes the bytes as signed.
    for (int i = 0; i < 35; ++i)
        indices += static_cast<char>((i * 73 + 5) & 0xFF);
    return indices;
}();

// Each test starts with the same texture in two places, inside the archive as sky/dusk.DTX and
// loose as dusk.DTX, so both ways of naming a texture can be held to the same result.
class RezPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        texture = rezwriter::makeDtx(7, 5, distinctPalette(), Indices);
        dir.write("quarn.rez", rezwriter::buildArchive({"", {}, {DirLayout{"sky", {{"dusk", "DTX", texture}}, {}}}}));
        dir.write("dusk.DTX", texture);
    }

    // The arguments go through a shell unquoted, so a case can pass an empty argument as ''.
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
    // Kept so that a test can compare an extracted texture byte for byte.
    std::string texture;
};

} // namespace

TEST_F(RezPaletteTest, IndexedPicturesHoldThePaletteAndEveryPixelsIndex)
{
    // All cases run in one folder, so each has an output name of its own; a picture left by an
    // earlier case cannot pass for a later one's.
    const struct {
        const char *arguments;
        const char *picture;
    } cases[] = {
        {"picture --indexed quarn.rez sky/dusk.DTX", "dusk.png"},
        {"picture quarn.rez sky/dusk.DTX --indexed -o other.png", "other.png"},
        {"picture --indexed quarn.rez sky/dusk.DTX -o -", "-"},
        {"picture --indexed --texture dusk.DTX -o file.png", "file.png"},
        {"extract -q --png --indexed -C out quarn.rez", "out/sky/dusk.png"},
    };
    const auto palette = distinctPalette();
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << ": " << run.err;
        // The s suffix makes this compare text; without it two pointers would be compared.
        // Standard output is saved to a file first because the reader takes a path.
        const std::string picture = c.picture == "-"s ? dir.write("piped.png", run.out) : dir.file(c.picture);
        const IndexedPng read = readIndexedPng(dir, picture);
        EXPECT_EQ(read.type, "Palette") << c.arguments;
        // The pixels use only 35 of the colours, so equality here also shows that unused entries
        // are kept, and in their order.
        EXPECT_EQ(read.colourMap, std::vector<std::uint32_t>(palette.begin(), palette.end())) << c.arguments;
        EXPECT_EQ(read.indices, indicesOf(Indices)) << c.arguments;
    }
    // With --png the texture itself is still extracted beside its picture, unchanged.
    EXPECT_EQ(readFile(dir.file("out/sky/dusk.DTX")), texture);
}

TEST_F(RezPaletteTest, ThePaletteAloneInTheFormatItsExtensionNames)
{
    // The extension counts in either case, and the name inside a .gpl is the texture's, not the
    // output's: OUT.GPL still says dusk.
    const struct {
        const char *arguments;
        const char *file;
        // A std::string, as the .act bytes hold NULs at which a C string would end.
        std::string starts; // the file's first bytes
        std::string ends;   // and its last: the colour 255, 0, 253
    } cases[] = {
        {"picture quarn.rez sky/dusk.DTX --palette dusk.gpl", "dusk.gpl",
         "GIMP Palette\nName: dusk\nColumns: 16\n#\n  0 255   0\tIndex 0\n  1 254   3\tIndex 1\n",
         "\n255   0 253\tIndex 255\n"},
        {"picture --texture dusk.DTX --palette OUT.GPL", "OUT.GPL", "GIMP Palette\nName: dusk\n",
         "\n255   0 253\tIndex 255\n"},
        {"picture quarn.rez sky/dusk.DTX --palette dusk.pal", "dusk.pal", "JASC-PAL\r\n0100\r\n256\r\n0 255 0\r\n1 254 3\r\n",
         "\r\n255 0 253\r\n"},
        {"picture quarn.rez sky/dusk.DTX --palette dusk.act", "dusk.act", "\x00\xFF\x00\x01\xFE\x03"s,
         "\xFE\x01\xFA\xFF\x00\xFD"s},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << ": " << run.err;
        EXPECT_EQ(run.out + run.err, "") << c.arguments;
        const std::string bytes = readFile(dir.file(c.file));
        EXPECT_TRUE(bytes.starts_with(c.starts)) << c.arguments << "\n" << bytes.substr(0, 120);
        EXPECT_TRUE(bytes.ends_with(c.ends)) << c.arguments;
    }
    // 256 colours of 3 bytes each, with nothing before or after them.
    EXPECT_EQ(fs::file_size(dir.file("dusk.act")), 768u);
    // This is the name a picture would get by default; --palette must not write one too.
    EXPECT_FALSE(fs::exists(dir.file("dusk.png")));
}

TEST_F(RezPaletteTest, OptionsThatCannotGoTogetherAreUsageErrors)
{
    // The archive under a name that --palette accepts: the extension passes, so the last case gets
    // as far as the check for the archive itself.
    dir.write("quarn.act", readFile(dir.file("quarn.rez")));
    const struct {
        const char *arguments;
        int status;
        const char *err; // standard error's first line
    } cases[] = {
        {"picture quarn.rez sky/dusk.DTX --palette dusk.png", 64,
         "rez: option --palette needs a file ending in .gpl, .pal or .act, not \"dusk.png\"\n"},
        {"picture quarn.rez sky/dusk.DTX --palette dusk", 64,
         "rez: option --palette needs a file ending in .gpl, .pal or .act, not \"dusk\"\n"},
        {"picture quarn.rez sky/dusk.DTX --palette ''", 64, "rez: option --palette needs a file, not an empty name\n"},
        {"picture quarn.rez sky/dusk.DTX --palette dusk.gpl -o dusk.png", 64,
         "rez: option --palette writes the palette alone: not with -o, --size or --indexed\n"},
        {"picture quarn.rez sky/dusk.DTX --palette dusk.gpl --indexed", 64,
         "rez: option --palette writes the palette alone: not with -o, --size or --indexed\n"},
        {"picture quarn.rez sky/dusk.DTX --indexed --size 4", 64,
         "rez: options --indexed and --size cannot go together: a shrunk picture has colours of its own\n"},
        {"extract --indexed quarn.rez", 64, "rez: option --indexed is for the pictures of --png\n"},
        {"list --indexed quarn.rez", 64, "rez: unknown option '--indexed'\n"},
        {"picture quarn.act sky/dusk.DTX --palette quarn.act", 1,
         "rez: quarn.act: that is the archive itself; give another name\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // The newline is part of the comparison. Were there none, npos + 1 would wrap to 0 and
        // give an empty string, which matches no case.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err) << c.arguments;
    }
    // No refusal may leave a file behind: only the two from SetUp and the copy made above remain.
    EXPECT_EQ(filesUnder(dir.path()),
              (std::vector<std::string>{dir.file("dusk.DTX"), dir.file("quarn.act"), dir.file("quarn.rez")}));
}

TEST_F(RezPaletteTest, HelpTellsTheOptions)
{
    // The leading newline and spaces pin an option to the start of its own help line, so a mention
    // in running text does not count.
    const struct {
        const char *command;
        std::vector<const char *> told;
    } cases[] = {
        {"picture", {"\n      --indexed ", "\n      --palette FILE ", ".gpl (GIMP)", ".act (Adobe's colour table)"}},
        {"extract", {"\n      --indexed        with --png"}},
    };
    const std::string overview = rez("--help").out;
    for (const auto &c : cases) {
        const std::string own = rez(std::string(c.command) + " --help").out;
        for (const char *told : c.told) {
            EXPECT_NE(own.find(told), std::string::npos) << c.command << ": " << told;
            // The general help must carry the same text as the command's own.
            EXPECT_NE(overview.find(told), std::string::npos) << c.command << ": " << told;
        }
    }
}
