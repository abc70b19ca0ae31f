// makehostile deep ARCHIVE LEVELS | makehostile texture ARCHIVE SIDE | makehostile bigfile ARCHIVE MIB |
// makehostile samename|samenested|bigdir|twindirs|subdirs|filesover|twinsbelow|firstbelow|casetwins|twinpatch ARCHIVE COUNT
// Writes the archives of bench/bounds.sh: a chain of LEVELS directories,
// each holding one file and the next; or one SIDE x SIDE DTX texture whose
// pixels are all zero (the file is sparse, so a huge one costs no disk); or
// one file big.DAT of MIB mebibytes of zeros, sparse too; or
// a patch of COUNT directories all named "a", each holding a file of its
// own, to load over an archive that has the directory "a"; or that
// directory "a" alone, holding COUNT files; or COUNT directories "a", each
// holding a directory "d" with a file of its own; or a directory "a"
// holding two directories "d", one with a file, one with COUNT; or a
// directory "a" of COUNT directories s0.T, s1.T, ...; or COUNT directories
// "a", each holding the file of one of those paths; or a directory "a" of
// COUNT directories "d", each holding a file of its own; or a directory
// below the first of those s0.T (COUNT is not used); or COUNT directories
// of one path in two cases, "a" and "A" by turns, each holding "b/f.DTX";
// or "a/B/g.DTX" to load over those (COUNT is not used).

#include "tools/rezwriter.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace quarn::rezwriter;

int main(int argc, char **argv)
{
    const auto usage = [] {
        std::fprintf(stderr, "usage: makehostile deep ARCHIVE LEVELS | makehostile texture ARCHIVE SIDE | "
                             "makehostile bigfile ARCHIVE MIB | "
                             "makehostile samename|samenested|bigdir|twindirs|subdirs|filesover|twinsbelow|firstbelow|casetwins|twinpatch ARCHIVE COUNT\n");
        return 64;
    };
    if (argc != 4)
        return usage();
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
    if (kind == "bigfile") {
        writeSparseArchive(argv[2], "big", "DAT", {}, std::int64_t(count) << 20);
        return 0;
    }
    // The stack kinds: the root's directories, given the count.
    const auto numbered = [](const char *prefix, int i) { return prefix + std::to_string(i); };
    // COUNT directories, the i-th what `inside` makes of i.
    const auto manyA = [count](const auto &inside) {
        std::vector<DirLayout> dirs;
        for (int i = 0; i < count; ++i)
            dirs.push_back(inside(i));
        return dirs;
    };
    // One directory "a" holding COUNT files g0.T, g1.T, ... (named `name`).
    const auto manyFiles = [count, &numbered](std::string name) {
        DirLayout dir{std::move(name), {}, {}};
        for (int i = 0; i < count; ++i)
            dir.files.push_back({numbered("g", i), "T", "y"});
        return dir;
    };
    std::vector<DirLayout> dirs;
    if (kind == "samename") {
        dirs = manyA([&](int i) { return DirLayout{"a", {{numbered("f", i), "T", "y"}}, {}}; });
    } else if (kind == "samenested") {
        dirs = manyA([&](int i) { return DirLayout{"a", {}, {DirLayout{"d", {{numbered("f", i), "T", "y"}}, {}}}}; });
    } else if (kind == "filesover") {
        dirs = manyA([&](int i) { return DirLayout{"a", {{numbered("s", i), "T", "z"}}, {}}; });
    } else if (kind == "bigdir") {
        dirs = {manyFiles("a")};
    } else if (kind == "twindirs") {
        dirs = {DirLayout{"a", {}, {{"d", {{"x", "T", "y"}}, {}}, manyFiles("d")}}};
    } else if (kind == "subdirs") {
        dirs = {DirLayout{"a", {}, manyA([&](int i) { return DirLayout{numbered("s", i) + ".T", {{"x", "T", "y"}}, {}}; })}};
    } else if (kind == "firstbelow") {
        // Below the first of subdirs' directories (COUNT is not used).
        dirs = {DirLayout{"a", {}, {DirLayout{"S0.t", {}, {DirLayout{"b", {{"x", "T", "z"}}, {}}}}}}};
    } else if (kind == "twinsbelow") {
        dirs = {DirLayout{"a", {}, manyA([&](int i) { return DirLayout{"d", {{numbered("h", i), "T", "y"}}, {}}; })}};
    } else if (kind == "casetwins") {
        dirs = manyA([&](int i) { return DirLayout{i % 2 ? "A" : "a", {}, {DirLayout{"b", {{"f", "DTX", "x"}}, {}}}}; });
    } else if (kind == "twinpatch") {
        dirs = {DirLayout{"a", {}, {DirLayout{"B", {{"g", "DTX", "z"}}, {}}}}};
    } else if (kind != "texture") {
        return usage();
    }
    if (kind != "texture") {
        writeFile(argv[2], buildArchive(DirLayout{"", {}, std::move(dirs)}));
        return 0;
    }
    // The header and palette of the texture, then its pixels.
    const auto side = static_cast<std::uint16_t>(count);
    std::array<std::uint32_t, 256> palette{};
    palette[0] = 0x336699;
    const std::string head = makeDtx(side, side, palette, "");
    writeSparseArchive(argv[2], "huge", "DTX", head, std::int64_t(head.size()) + std::int64_t(side) * side);
    return 0;
}
