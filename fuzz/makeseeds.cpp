// makeseeds FOLDER: writes the fuzzers' seed corpora with the fixture
// writers: FOLDER/archive/* for the reader, FOLDER/texture/* for the texture
// decoder, FOLDER/sound/* for the sound decoder.

#include "tools/pcxbuilder.h"
#include "tools/rezwriter.h"
#include "tools/wavbuilder.h"

#include <filesystem>

using namespace quarn::rezwriter;

// Builds small inputs in memory and writes each to a file of its own under the folder given as the
// only argument; any other argument count returns 64. The three subfolders are made before the
// first write. One palette serves the textures and both PCX pictures, and the small texture is
// also stored as an entry in the archive tree. Most of the sounds take their data from one shared
// byte pattern.
int main(int argc, char **argv)
{
    if (argc != 2)
        return 64;
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "archive");
    std::filesystem::create_directories(root / "texture");
    std::filesystem::create_directories(root / "sound");

    std::array<std::uint32_t, 256> palette{};
    // Puts i, 2i and 3i in neighbouring bytes: entry 2 is 0x020406. From entry 86 on, 3i passes
    // 255 and carries into the byte above.
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x010203u;
    const std::string small = makeDtx(4, 3, palette, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c");
    writeFile(root / "texture" / "small", small);
    writeFile(root / "texture" / "empty", makeDtx(0, 0, palette, ""));
    writeFile(root / "texture" / "wide", makeDtx(520, 2, palette, std::string(1040, '\x07')));
    // The texture fuzzer reads its input as a PCX picture too.
    writeFile(root / "texture" / "pcx256", quarn::pcxbuilder::indexedPcx(5, 3, palette, std::string(15, '\xC7')));
    writeFile(root / "texture" / "pcxrgb", quarn::pcxbuilder::rgbPcx(3, 2, "\x01\x02\x03\xC4\xC5\xC6\x07\x08\x09\xFF\xFF\xFF\x00\x00\x00\x10\x20\x30"));

    DirLayout walls{"walls", {{"brick", "DTX", small}, {"note", "", "hi"}}, {}};
    DirLayout tree{"", {{"readme", "", "x"}, {"odd", "", "", 3}},
                 {DirLayout{"textures", {{"sky", "DTX", small}}, {walls}}, DirLayout{"sounds", {{"door", "WAV", "w"}}, {}}}};
    writeFile(root / "archive" / "tree", buildArchive(tree));
    writeFile(root / "archive" / "flat", buildArchive(DirLayout{"", {{"a", "DAT", "1"}, {"b", "ABC", "22"}}, {}}));

    RezImage loop;
    // The root directory holds one entry, which points back at that directory. Its position and
    // size are patched in after the append, because the directory's length is known only then.
    const std::int32_t start = loop.size();
    const std::size_t self = loop.appendDirEntry(0, 0, "self");
    loop.putInt32(self + 4, start);
    loop.putInt32(self + 8, loop.size() - start);
    loop.setRoot(start, loop.size() - start);
    writeFile(root / "archive" / "loop", loop.bytes());

    // A sound of each kind the decoder takes, a few blocks or frames long.
    namespace wb = quarn::wavbuilder;
    namespace wav = quarn::wav;
    std::string bytes(200, '\0');
    // 37 is odd, so the low byte does not repeat within 256 steps and all 200 bytes differ.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37 + 11);
    std::string msBlocks = bytes;
    // Each 30-byte block starts with one predictor index per channel. The pattern's own first
    // byte, 11, would lie outside the eight pairs given to msExtra below, so 1 and 7 replace the
    // first two.
    for (std::size_t at = 0; at < msBlocks.size(); at += 30) {
        msBlocks[at] = 1; // predictors the sound has
        msBlocks[at + 1] = 7;
    }
    // Block sizes and frame counts must agree: a stereo IMA block of 40 bytes has 8 of header and
    // 64 nibbles, so 32 + 1 = 33 frames a channel; a stereo MS block of 30 has 14 of header, so 16
    // + 2 = 18.
    const std::pair<const char *, std::string> sounds[] = {
        {"pcm16", wb::sound({wav::FormatPcm, 2, 22050, 4, 16, ""}, bytes)},
        {"pcm8", wb::riff(wb::chunk("LIST", "odd") + wb::chunk("fmt ", wb::formatBody({wav::FormatPcm, 1, 8000, 1, 8, ""}))
                          + wb::chunk("data", bytes.substr(0, 51)))},
        {"pcm24", wb::sound({wav::FormatExtensible, 3, 96000, 9, 24, wb::extensibleExtra(24, wav::FormatPcm)}, bytes)},
        {"float64", wb::sound({wav::FormatExtensible, 1, 44100, 8, 64, wb::extensibleExtra(64, wav::FormatFloat)},
                              std::string(64, '\x3F'))},
        {"ima", wb::riff(wb::chunk("fmt ", wb::formatBody({wav::FormatImaAdpcm, 2, 22050, 40, 4, wb::imaExtra(33)}))
                         + wb::chunk("fact", wb::le32(70)) + wb::chunk("data", bytes))},
        {"ms", wb::sound({wav::FormatMsAdpcm, 2, 11025, 30, 4, wb::msExtra(18, {{256, 0}, {512, -256}, {0, 0}, {192, 64},
                                                                                {240, 0}, {460, -208}, {392, -232}, {300, 100}})},
                         msBlocks)},
    };
    for (const auto &[name, sound] : sounds)
        writeFile(root / "sound" / name, sound);
    return 0;
}
