// Which view an entry's bytes call for, whatever its type tag says.

#include "inspect/inspectview.h"
#include "tools/rezwriter.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quarn {
namespace {

std::string texture(std::uint16_t width, std::uint16_t height)
{
    return rezwriter::makeDtx(width, height, std::array<std::uint32_t, 256>{}, std::string(width * height, '\x01'));
}

std::string pcx()
{
    std::string header(128, '\0');
    header[0] = 0x0A; // maker
    header[1] = 5;    // version
    header[2] = 1;    // run-length
    header[3] = 8;    // bits a plane
    header[8] = 31;   // x max
    header[10] = 15;  // y max
    return header + std::string(64, '\xC1');
}

std::string tga()
{
    std::string header(18, '\0');
    header[2] = 2; // true colour
    header[12] = 4;
    header[14] = 2;
    header[16] = 24;
    return header + std::string(4 * 2 * 3, '\x7F');
}

std::string bmp()
{
    std::string header = "BM" + wavbuilder::le32(70) + std::string(8, '\0') + wavbuilder::le32(40);
    return header + std::string(52, '\0');
}

struct ViewCase {
    const char *name;
    std::string bytes;
    InspectView view;
};

void PrintTo(const ViewCase &c, std::ostream *out)
{
    *out << c.name;
}

class ChooseView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ChooseView, ByTheBytes)
{
    const ViewCase &c = GetParam();
    EXPECT_EQ(chooseView(std::string_view(c.bytes).substr(0, InspectHeadBytes), std::int64_t(c.bytes.size())), c.view);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ChooseView,
    ::testing::Values(
        // The tag is none of the bytes' business: a texture tagged "dtx" is as much one.
        ViewCase{"Texture", texture(4, 2), InspectView::Picture},
        ViewCase{"TextureOfOnePixel", texture(1, 1), InspectView::Picture},
        ViewCase{"TextureCutShort", texture(4, 2).substr(0, 1068 + 7), InspectView::Hex},
        ViewCase{"TextureWithoutPixels", rezwriter::makeDtx(0, 3, {}, ""), InspectView::Hex},
        ViewCase{"Png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), InspectView::Picture},
        ViewCase{"Jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), InspectView::Picture},
        ViewCase{"Gif", std::string("GIF89a\x02\0\x02\0\0\0\0", 13), InspectView::Picture},
        ViewCase{"Bmp", bmp(), InspectView::Picture},
        ViewCase{"Pcx", pcx(), InspectView::Picture},
        ViewCase{"Tga", tga(), InspectView::Picture},
        ViewCase{"Wave", wavbuilder::pcm16Sound(1, 22050, {1, -1, 2, -2}), InspectView::Sound},
        ViewCase{"RiffThatIsNoWave", "RIFF\x04\0\0\0AVI LIST", InspectView::Hex},
        ViewCase{"AsciiText", "Hello, world.\r\nSecond line\n", InspectView::Text},
        ViewCase{"Windows1252Text", "Caf\xE9 cr\xE8me br\xFBl\xE9\x65 \x80 5\r\n", InspectView::Text},
        ViewCase{"Utf8Text", "na\xC3\xAFve r\xC3\xA9sum\xC3\xA9\n", InspectView::Text},
        ViewCase{"TextWithANul", std::string("text\0more text", 14), InspectView::Hex},
        ViewCase{"MostlyControls", "\x01\x02\x03\x04 ab", InspectView::Hex},
        ViewCase{"TextWithAControlOrTwo", "a line of text, long enough \x1B[0m and \x07 more\n", InspectView::Text},
        ViewCase{"Binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0", 18), InspectView::Hex},
        ViewCase{"Empty", "", InspectView::Hex}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ChooseView, LooksAtWhatTheEntryHasNotWhatTheHeadHolds)
{
    // A head read past the entry's end (the bytes that follow it in the
    // archive) is cut to the entry: its two bytes are no sound.
    const std::string sound = wavbuilder::pcm16Sound(1, 22050, {1, 2});
    EXPECT_EQ(chooseView(sound, 2), InspectView::Text);
    EXPECT_EQ(chooseView(sound, 0), InspectView::Hex);
}

TEST(ChooseView, TextIsJudgedByItsHeadAlone)
{
    // Binary after the first 64 KiB does not make a text binary: only the head is read.
    const std::string text(InspectHeadBytes, 'a');
    EXPECT_EQ(chooseView(text, std::int64_t(1) << 30), InspectView::Text);
}

} // namespace
} // namespace quarn
