// makebig ARCHIVE PATHLIST [ENTRIES DIRECTORIES [data]]: writes a large
// synthetic archive (by default 1,000,000 file entries in 20,000
// directories nested up to 6 deep, with realistic names and type tags) and
// the list of its files' paths, one a line, for building an equivalent ZIP
// archive. With "data", the files hold bytes: a tenth of them are real DTX
// textures of 8 to 256 pixels a side, the others have sizes spread
// log-normally around 4 KB, from a few bytes to 4 MB, about 10 KB on average.

#include "tools/rezwriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quarn::rezwriter;

namespace {

const char *const Words[] = {"brick", "wall", "floor", "sky", "door", "metal", "wood", "stone", "crate",
                             "lamp", "glass", "water", "lava", "grass", "rock", "panel", "pipe", "vent",
                             "blood", "fire", "smoke", "spark", "medic", "ammo", "armor", "guard", "bot",
                             "level", "music", "voice", "step", "shot", "alarm", "hum", "wind", "rain"};
const char *const Tags[] = {"DTX", "DTX", "DTX", "WAV", "WAV", "ABC", "DAT", "PCX", "LTB", "SPR", "TXT", ""};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: makebig ARCHIVE PATHLIST [ENTRIES DIRECTORIES [data]]\n");
        return 64;
    }
    const bool withData = argc == 6 && std::string(argv[5]) == "data";
    const int entries = argc >= 5 ? std::stoi(argv[3]) : 1'000'000;
    const int directories = argc >= 5 ? std::stoi(argv[4]) : 20'000;
    std::mt19937 random(42);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto word = [&] { return std::string(Words[pick(std::size(Words))]); };

    // Directories: each new one hangs below a random earlier one that is
    // less than 6 deep. Index 0 is the root.
    struct Dir {
        int parent;
        int depth;
        std::string name;
        std::string path;
        std::vector<FileLayout> files;
        std::vector<int> children;
    };
    std::vector<Dir> dirs{{-1, 0, "", "", {}, {}}};
    while (static_cast<int>(dirs.size()) < directories + 1) {
        const int parent = pick(static_cast<int>(dirs.size()));
        if (dirs[parent].depth >= 6)
            continue;
        const std::string name = word() + std::to_string(dirs.size());
        const std::string path = dirs[parent].path + name + "/";
        dirs[parent].children.push_back(static_cast<int>(dirs.size()));
        dirs.push_back({parent, dirs[parent].depth + 1, name, path, {}, {}});
    }
    std::string noise(8 << 20, '\0');
    for (char &c : noise)
        c = static_cast<char>(random());
    std::lognormal_distribution<double> spread(std::log(4096.0), 1.4);
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x010307u) & 0xFFFFFF;
    for (int i = 0; i < entries; ++i) {
        Dir &dir = dirs[1 + pick(directories)];
        // The number keeps names unique within a directory.
        std::string name = word() + "_" + word() + std::to_string(i);
        std::string data;
        std::string tag = Tags[pick(std::size(Tags))];
        if (withData && i % 10 == 0) {
            const int width = 8 + pick(249), height = 8 + pick(249);
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(noise.size()) - width * height));
            data = makeDtx(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), palette,
                           std::string_view(noise).substr(at, static_cast<std::size_t>(width * height)));
            tag = "DTX";
        } else if (withData) {
            const auto size = static_cast<std::size_t>(std::clamp(spread(random), 4.0, 4.0 * 1024 * 1024));
            data = noise.substr(static_cast<std::size_t>(pick(static_cast<int>(noise.size() - size))), size);
            if (tag == "DTX")
                tag = "PCX"; // only real textures are called DTX
        }
        dir.files.push_back({std::move(name), std::move(tag), std::move(data)});
    }

    // Build the layout tree bottom-up and write the path list.
    std::ofstream list(argv[2]);
    for (const Dir &dir : dirs)
        for (const FileLayout &file : dir.files)
            list << dir.path << file.name << (file.tag.empty() ? "" : "." + file.tag) << '\n';
    std::vector<DirLayout> layouts(dirs.size());
    for (int i = static_cast<int>(dirs.size()) - 1; i >= 0; --i) {
        layouts[i].name = dirs[i].name;
        layouts[i].files = std::move(dirs[i].files);
        for (const int child : dirs[i].children)
            layouts[i].dirs.push_back(std::move(layouts[child]));
    }
    writeFile(argv[1], buildArchive(layouts[0]));
    return 0;
}
