// The waveform of a sound: the lowest and highest sample of each stretch of
// its frames, and those brought to the columns of a view.

#include "sound/sounddecoder.h"
#include "sound/waveform.h"
#include "tests/sound/soundsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using namespace quarn::wavbuilder;
using Peak = Waveform::Peak;

TEST(WaveformTest, EachStretchHoldsItsLowestAndHighestOfAnyChannel)
{
    // 8192 stereo frames, two a stretch: frame f is (f, -f) but for a spike
    // in the right channel of frame 5001.
    std::vector<std::int16_t> samples;
    for (int f = 0; f < 8192; ++f) {
        samples.push_back(static_cast<std::int16_t>(f));
        samples.push_back(static_cast<std::int16_t>(f == 5001 ? 30000 : -f));
    }
    SoundDecoder decoder = SoundDecoder::fromBytes(pcm16Sound(2, 8000, samples));
    const std::optional<Waveform> waveform = measureWaveform(decoder);
    ASSERT_TRUE(waveform);
    EXPECT_EQ(waveform->frameCount, 8192);
    ASSERT_EQ(waveform->peaks.size(), std::size_t(Waveform::Buckets));
    EXPECT_EQ(waveform->peaks[0], (Peak{-1, 1}));
    EXPECT_EQ(waveform->peaks[1], (Peak{-3, 3}));
    EXPECT_EQ(waveform->peaks[2500], (Peak{-5000, 30000})); // frames 5000 and 5001
    EXPECT_EQ(waveform->peaks[4095], (Peak{-8191, 8191}));
    EXPECT_EQ(waveform->bucketOf(5001), 2500);
}

TEST(WaveformTest, StretchesOfUnevenLengthsCoverEveryFrameOnce)
{
    // 10,000 frames into 4096 stretches: two or three frames each. The
    // samples count up, so each stretch's low is its first frame and its
    // high its last: together they must tile 0 .. 9999.
    std::vector<std::int16_t> samples;
    for (int f = 0; f < 10000; ++f)
        samples.push_back(static_cast<std::int16_t>(f));
    SoundDecoder decoder = SoundDecoder::fromBytes(pcm16Sound(1, 8000, samples));
    const Waveform waveform = *measureWaveform(decoder);
    std::int16_t next = 0;
    for (const Peak &peak : waveform.peaks) {
        ASSERT_EQ(peak.low, next);
        ASSERT_GE(peak.high - peak.low, 1);
        ASSERT_LE(peak.high - peak.low, 2);
        next = static_cast<std::int16_t>(peak.high + 1);
    }
    EXPECT_EQ(next, 10000);
}

TEST(WaveformTest, ColumnsCombineStretchesOrRepeatThem)
{
    Waveform waveform;
    waveform.frameCount = 4;
    waveform.peaks = {{-1, 1}, {-5, 2}, {0, 9}, {-2, 0}};
    const struct {
        int count;
        std::vector<Peak> expected;
    } cases[] = {
        {4, {{-1, 1}, {-5, 2}, {0, 9}, {-2, 0}}},
        {2, {{-5, 2}, {-2, 9}}},
        {1, {{-5, 9}}},
        {3, {{-1, 1}, {-5, 2}, {-2, 9}}},
        {8, {{-1, 1}, {-1, 1}, {-5, 2}, {-5, 2}, {0, 9}, {0, 9}, {-2, 0}, {-2, 0}}},
        {0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(waveform.columns(c.count), c.expected) << c.count << " columns";
}

TEST(WaveformTest, ShortEmptyAndStoppedSounds)
{
    // Fewer frames than stretches: one stretch a frame.
    SoundDecoder three = SoundDecoder::fromBytes(pcm16Sound(1, 8000, {5, -7, 100}));
    EXPECT_EQ(measureWaveform(three)->peaks, (std::vector<Peak>{{5, 5}, {-7, -7}, {100, 100}}));

    SoundDecoder none = SoundDecoder::fromBytes(pcm16Sound(1, 8000, {}));
    const Waveform empty = *measureWaveform(none);
    EXPECT_EQ(empty.frameCount, 0);
    EXPECT_TRUE(empty.peaks.empty());
    EXPECT_EQ(empty.columns(3), (std::vector<Peak>(3)));

    const std::atomic<bool> stop = true;
    SoundDecoder stopped = SoundDecoder::fromBytes(pcm16Sound(1, 8000, std::vector<std::int16_t>(20000, 1)));
    EXPECT_FALSE(measureWaveform(stopped, &stop));
}

TEST(WaveformTest, ADataChunkClaimingGigabytesIsMeasuredOverWhatIsThere)
{
    // 4 GiB claimed, 1000 frames there.
    const std::string sound = riff(chunk("fmt ", formatBody({wav::FormatPcm, 1, 8000, 2, 16, ""}))
                                   + chunkClaiming("data", 0xFFFFFFF0u, pcm16Data(std::vector<std::int16_t>(1000, -3))));
    SoundDecoder decoder = SoundDecoder::fromBytes(sound);
    const Waveform waveform = *measureWaveform(decoder);
    EXPECT_EQ(waveform.frameCount, 1000);
    EXPECT_EQ(waveform.peaks.size(), 1000u);
    EXPECT_EQ(waveform.columns(1), (std::vector<Peak>{{-3, -3}}));
}
