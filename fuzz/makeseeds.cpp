// makeseeds FOLDER: writes the fuzzers' seed corpora with the fixture
// writer: FOLDER/archive/* for the reader, FOLDER/texture/* for the decoder.

#include "tools/rezwriter.h"

#include <filesystem>

using namespace quarn::rezwriter;

int main(int argc, char **argv)
{
    if (argc != 2)
        return 64;
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "archive");
    std::filesystem::create_directories(root / "texture");

    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x010203u;
    const std::string small = makeDtx(4, 3, palette, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c");
    writeFile(root / "texture" / "small", small);
    writeFile(root / "texture" / "empty", makeDtx(0, 0, palette, ""));
    writeFile(root / "texture" / "wide", makeDtx(520, 2, palette, std::string(1040, '\x07')));

    DirLayout walls{"walls", {{"brick", "DTX", small}, {"note", "", "hi"}}, {}};
    DirLayout tree{"", {{"readme", "", "x"}, {"odd", "", "", 3}},
                 {DirLayout{"textures", {{"sky", "DTX", small}}, {walls}}, DirLayout{"sounds", {{"door", "WAV", "w"}}, {}}}};
    writeFile(root / "archive" / "tree", buildArchive(tree));
    writeFile(root / "archive" / "flat", buildArchive(DirLayout{"", {{"a", "DAT", "1"}, {"b", "ABC", "22"}}, {}}));

    RezImage loop;
    const std::int32_t start = loop.size();
    const std::size_t self = loop.appendDirEntry(0, 0, "self");
    loop.putInt32(self + 4, start);
    loop.putInt32(self + 8, loop.size() - start);
    loop.setRoot(start, loop.size() - start);
    writeFile(root / "archive" / "loop", loop.bytes());
    return 0;
}
