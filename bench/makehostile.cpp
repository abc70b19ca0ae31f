// makehostile deep ARCHIVE LEVELS | makehostile texture ARCHIVE SIDE |
// makehostile samename|samenested|bigdir|twindirs|subdirs|filesover ARCHIVE COUNT
// Writes the archives of bench/bounds.sh: a chain of LEVELS directories,
// each holding one file and the next; or one SIDE x SIDE DTX texture whose
// pixels are all zero (the file is sparse, so a huge one costs no disk); or
// a patch of COUNT directories all named "a", each holding a file of its
// own, to load over an archive that has the directory "a"; or that
// directory "a" alone, holding COUNT files; or COUNT directories "a", each
// holding a directory "d" with a file of its own; or a directory "a"
// holding two directories "d", one with a file, one with COUNT; or a
// directory "a" of COUNT directories s0.T, s1.T, ...; or COUNT directories
// "a", each holding the file of one of those paths.

#include "tools/rezwriter.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

using namespace quarn::rezwriter;

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: makehostile deep ARCHIVE LEVELS | makehostile texture ARCHIVE SIDE | "
                             "makehostile samename|samenested|bigdir|twindirs|subdirs|filesover ARCHIVE COUNT\n");
        return 64;
    }
    const std::string kind = argv[1];
    const int count = std::stoi(argv[3]);
    if (kind == "deep") {
        DirLayout root{"", {}, {}};
        DirLayout *at = &root;
        for (int level = 0; level < count; ++level) {
            at->files.push_back({"f", "DAT", "x"});
            at->dirs.push_back(DirLayout{"d", {}, {}});
            at = &at->dirs.back();
        }
        writeFile(argv[2], buildArchive(root));
        return 0;
    }
    if (kind == "bigdir") {
        DirLayout a{"a", {}, {}};
        for (int i = 0; i < count; ++i)
            a.files.push_back({"g" + std::to_string(i), "T", "y"});
        writeFile(argv[2], buildArchive(DirLayout{"", {}, {a}}));
        return 0;
    }
    if (kind == "twindirs") {
        DirLayout big{"d", {}, {}};
        for (int i = 0; i < count; ++i)
            big.files.push_back({"g" + std::to_string(i), "T", "y"});
        writeFile(argv[2], buildArchive(DirLayout{"", {}, {DirLayout{"a", {}, {{"d", {{"x", "T", "y"}}, {}}, big}}}}));
        return 0;
    }
    if (kind == "samenested") {
        DirLayout root{"", {}, {}};
        for (int i = 0; i < count; ++i)
            root.dirs.push_back(DirLayout{"a", {}, {DirLayout{"d", {{"f" + std::to_string(i), "T", "y"}}, {}}}});
        writeFile(argv[2], buildArchive(root));
        return 0;
    }
    if (kind == "subdirs") {
        DirLayout a{"a", {}, {}};
        for (int i = 0; i < count; ++i)
            a.dirs.push_back(DirLayout{"s" + std::to_string(i) + ".T", {{"x", "T", "y"}}, {}});
        writeFile(argv[2], buildArchive(DirLayout{"", {}, {a}}));
        return 0;
    }
    if (kind == "filesover") {
        DirLayout root{"", {}, {}};
        for (int i = 0; i < count; ++i)
            root.dirs.push_back(DirLayout{"a", {{"s" + std::to_string(i), "T", "z"}}, {}});
        writeFile(argv[2], buildArchive(root));
        return 0;
    }
    if (kind == "samename") {
        DirLayout root{"", {}, {}};
        for (int i = 0; i < count; ++i)
            root.dirs.push_back(DirLayout{"a", {{"f" + std::to_string(i), "T", "y"}}, {}});
        writeFile(argv[2], buildArchive(root));
        return 0;
    }
    // The header and palette of the texture, then its size in pixels as a
    // hole: the archive's directory comes first, its data last.
    const auto side = static_cast<std::uint16_t>(count);
    std::array<std::uint32_t, 256> palette{};
    palette[0] = 0x336699;
    const std::string head = makeDtx(side, side, palette, "");
    const std::int64_t textureSize = std::int64_t(head.size()) + std::int64_t(side) * side;
    RezImage image;
    const std::int32_t dirAt = image.size();
    image.appendFileEntry(0, static_cast<std::int32_t>(textureSize), tagBytes("DTX"), "huge");
    const std::int32_t dirSize = image.size() - dirAt;
    const std::int32_t dataAt = image.size();
    image.putInt32(static_cast<std::size_t>(dirAt) + 4, dataAt);
    image.setRoot(dirAt, dirSize);
    image.appendBytes(head);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(image.bytes().data(), static_cast<std::streamsize>(image.bytes().size()));
    out.seekp(dataAt + textureSize - 1);
    out.put('\0');
    return out ? 0 : 1;
}
