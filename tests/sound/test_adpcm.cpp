// The two ADPCM codecs on blocks worked out by hand, where sox cannot show
// them: a predictor table of the sound's own, nibble order, a sound without
// a fact chunk.

#include "platform/endian.h"
#include "sound/sounddecoder.h"
#include "tests/sound/soundsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using namespace quarn::wavbuilder;

namespace {

std::vector<std::int16_t> decodeBytes(const std::string &bytes)
{
    SoundDecoder decoder = SoundDecoder::fromBytes(bytes);
    return decodeAll(decoder);
}

// The chunks of a sound without those of one id.
std::string withoutChunk(const std::string &sound, std::string_view id)
{
    std::string kept = sound.substr(0, 12);
    for (std::size_t at = 12; at + 8 <= sound.size();) {
        const std::size_t size = readUInt32LE(reinterpret_cast<const unsigned char *>(sound.data()) + at + 4);
        const std::size_t next = std::min(sound.size(), at + 8 + size + (size & 1));
        if (sound.compare(at, 4, id) != 0)
            kept += sound.substr(at, next - at);
        at = next;
    }
    return kept;
}

} // namespace

TEST(AdpcmTest, MicrosoftAdpcmUsesTheSoundsOwnPredictors)
{
    // One mono block: predictor 0, delta 100, newer sample 1000, older 0,
    // then the nibbles 7, -8, 1, -1.
    const std::string block = std::string(1, '\0') + le16(100) + le16(1000) + le16(0) + "\x78\x1F";
    ASSERT_EQ(block.size(), 9u);

    // The default pair 0 is (256, 0): each sample is predicted as the one
    // before. The deltas after each nibble: 239, 717, 644.
    const Format defaults{wav::FormatMsAdpcm, 1, 8000, 9, 4, le16(2) + le16(6)};
    EXPECT_EQ(decodeBytes(sound(defaults, block)), (std::vector<std::int16_t>{0, 1000, 1700, -212, 505, -139}));

    // A table of one pair, (0, 256): predicted as the sample two before.
    const Format own{wav::FormatMsAdpcm, 1, 8000, 9, 4, msExtra(6, {{0, 256}})};
    EXPECT_EQ(decodeBytes(sound(own, block)), (std::vector<std::int16_t>{0, 1000, 700, -912, 1417, -1556}));

    // Stereo: nibbles alternate between the channels, the high one first.
    const std::string stereo = std::string("\x00\x00", 2) + le16(16) + le16(16) + le16(10) + le16(20) + le16(0)
                               + le16(0) + "\x10";
    const Format two{wav::FormatMsAdpcm, 2, 8000, 15, 4, msExtra(3, msDefaultCoefficients())};
    EXPECT_EQ(decodeBytes(sound(two, stereo)), (std::vector<std::int16_t>{0, 0, 10, 20, 26, 20}));
}

TEST(AdpcmTest, ImaAdpcmNibblesComeLowFirst)
{
    // Mono: first sample 0 at step index 0, then the nibbles 4, -4, 7, -0
    // and four zeros, low nibble of each byte first.
    const std::string block = le16(0) + std::string("\x00\x00", 2) + "\xC4\x87" + std::string(2, '\0');
    const Format mono{wav::FormatImaAdpcm, 1, 8000, 8, 4, imaExtra(9)};
    EXPECT_EQ(decodeBytes(sound(mono, block)), (std::vector<std::int16_t>{0, 7, -3, 16, 14, 16, 18, 20, 22}));
}

TEST(AdpcmTest, WithoutAFactChunkThePaddedLastBlockPlaysWhole)
{
    TempDir dir;
    for (const char *encoding : {"ima-adpcm", "ms-adpcm"}) {
        SCOPED_TRACE(encoding);
        runSox(dir, std::string("sox -D -r 22050 -n -c 2 -e ") + encoding + " in.wav synth 3001s sine 440");
        const std::string bare = withoutChunk(readFile(dir.file("in.wav")), "fact");
        dir.write("bare.wav", bare);
        const std::vector<std::int16_t> reference = soxSamples(dir, "bare.wav");

        SoundDecoder decoder = SoundDecoder::fromFile(dir.file("bare.wav"));
        EXPECT_GT(decoder.info().frameCount, 3001);
        const std::vector<std::int16_t> ours = decodeAll(decoder);
        ASSERT_EQ(ours.size(), reference.size());
        for (std::size_t i = 0; i < ours.size(); ++i)
            ASSERT_LE(std::abs(ours[i] - reference[i]), 1) << "sample " << i;
    }
}
