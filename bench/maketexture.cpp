// maketexture FOLDER: writes FOLDER/texture.rez, an archive holding one
// 513 x 513 DTX texture "texture.DTX", and FOLDER/texture.ppm, the same
// picture as a plain PPM file for other tools to start from.

#include "tools/rezwriter.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace quarn::rezwriter;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: maketexture FOLDER\n");
        return 64;
    }
    const std::string folder = argv[1];
    constexpr int Size = 513;
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = (i << 16) | ((255 - i) << 8) | ((i * 7) & 0xFF);
    // Rings and noise: a picture that neither compresses to nothing nor is
    // pure noise.
    std::string indices;
    std::uint32_t seed = 1;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            seed = seed * 1103515245 + 12345;
            const double r = std::hypot(x - Size / 2.0, y - Size / 2.0);
            indices += static_cast<char>((static_cast<int>(r * 2) + ((seed >> 16) & 7)) & 0xFF);
        }
    writeFile(folder + "/texture.rez", buildArchive(DirLayout{"", {{"texture", "DTX", makeDtx(Size, Size, palette, indices)}}, {}}));

    std::string ppm = "P6\n" + std::to_string(Size) + " " + std::to_string(Size) + "\n255\n";
    for (const char c : indices) {
        const std::uint32_t rgb = palette[static_cast<unsigned char>(c)];
        ppm += static_cast<char>(rgb >> 16);
        ppm += static_cast<char>(rgb >> 8);
        ppm += static_cast<char>(rgb);
    }
    writeFile(folder + "/texture.ppm", ppm);
    return 0;
}
