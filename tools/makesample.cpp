// makesample PATH: writes a small sample archive for trying the program:
// nested directories, DTX textures with real pictures, sounds, models, data,
// untyped files and one unrecognised entry.

#include "tools/rezwriter.h"

#include <cmath>
#include <cstdio>
#include <exception>

using namespace quarn::rezwriter;

namespace {

// Blends each colour channel on its own, with index 0 giving from and 255 giving to. The
// arithmetic is signed because a channel may fall: from 192 to 96 at index 128 is 192 - 96 * 128 /
// 255 = 144. The result stays between both ends, so it never spills into the next channel.
std::array<std::uint32_t, 256> ramp(std::uint32_t from, std::uint32_t to)
{
    std::array<std::uint32_t, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        std::uint32_t rgb = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = (from >> shift) & 0xFF;
            const int b = (to >> shift) & 0xFF;
            rgb |= std::uint32_t(a + (b - a) * i / 255) << shift;
        }
        palette[i] = rgb;
    }
    return palette;
}

// The index grows along the diagonal from 0 at the top left to 255 at the bottom right. For 128 x
// 64 the divisor is 190, which is also the last x + y, 127 + 63. w + h must be more than 2, or the
// division is by zero.
std::string gradient(int w, int h, std::uint32_t from, std::uint32_t to)
{
    std::string idx;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            idx += static_cast<char>((x + y) * 255 / (w + h - 2));
    return makeDtx(w, h, ramp(from, to), idx);
}

// Neighbouring cells differ by one in the sum, so they alternate. With cells of 8, pixel (8, 0)
// gives index 1 and (8, 8) gives 2 % 2 = 0.
std::string checkerboard(int w, int h, int cell)
{
    std::array<std::uint32_t, 256> palette{};
    palette[0] = 0x202020;
    palette[1] = 0xF0F0F0;
    std::string idx;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            idx += static_cast<char>(((x / cell) + (y / cell)) % 2);
    return makeDtx(w, h, palette, idx);
}

std::string bands(int w, int h)
{
    std::array<std::uint32_t, 256> palette{};
    const std::uint32_t colours[] = {0xD02020, 0xF0C020, 0x30A040, 0x2060D0, 0x8030B0};
    for (int i = 0; i < 5; ++i)
        palette[i] = colours[i];
    std::string idx;
    // x * 5 / w gives 0 to 4. At width 80 each band is 16 pixels wide: x = 15 gives 0 and x = 16
    // gives 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            idx += static_cast<char>(x * 5 / w);
    return makeDtx(w, h, palette, idx);
}

std::string rings(int size)
{
    std::string idx;
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The distance is 0 at the centre and 1 at the middle of an edge, so four ramps fit in
            // that radius and the corners start further ones. size must be above 1, since c is the
            // divisor.
            const double d = std::hypot(x - c, y - c) / c;
            idx += static_cast<char>(static_cast<int>(std::fmod(d * 4, 1.0) * 255));
        }
    return makeDtx(size, size, ramp(0x10304A, 0xF8E0A0), idx);
}

// Builds a WAV of unsigned 8-bit mono samples: a 440 Hz tone at 11025 samples a second, swinging
// between 28 and 228 around the silent level 128.
std::string wave(int samples)
{
    std::string pcm;
    for (int i = 0; i < samples; ++i)
        pcm += static_cast<char>(128 + 100 * std::sin(i * 2 * M_PI * 440 / 11025));
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples. The
    // short fields are given an explicit length because they contain zero bytes, which would end a
    // plain literal early.
    return "RIFF" + le32(36 + samples) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4)
           + le32(11025) + le32(11025) + std::string("\x01\x00\x08\x00", 4) + "data" + le32(samples) + pcm;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makesample PATH\n");
        return 64;
    }
    DirLayout root;
    root.files = {
        {"readme", "", "Sample archive for Quarn Ripper.\n"},
        {"world", "DAT", std::string(300, '\x2A')},
        {"reserved", "", "", 7}, // an entry kind the reader does not know
    };
    DirLayout walls{"walls", {
        {"brick01", "DTX", checkerboard(64, 64, 8)},
        {"plaster", "DTX", gradient(128, 64, 0xC0A080, 0x604030)},
        {"banner", "DTX", bands(80, 40)},
    }, {}};
    DirLayout sky{"sky", {
        {"dusk", "DTX", gradient(256, 128, 0x102060, 0xF08040)},
        {"sun", "DTX", rings(200)},
    }, {}};
    DirLayout textures{"textures", {{"palette", "PCX", std::string(128, '\0')}}, {walls, sky}};
    DirLayout sounds{"sounds", {
        {"door", "WAV", wave(4000)},
        {"step", "WAV", wave(1500)},
    }, {}};
    DirLayout models{"models", {
        {"medic", "ABC", std::string(2048, '\x11')},
        {"crate", "ABC", std::string(900, '\x22')},
        {"crate", "dtx", std::string(64, '\x33')},
    }, {DirLayout{"empty", {}, {}}}};
    root.dirs = {textures, sounds, models};
    try {
        writeFile(argv[1], buildArchive(root));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
