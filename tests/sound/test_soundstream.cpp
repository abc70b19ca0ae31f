// A sound made into what a device takes: channels mixed or spread, the rate
// changed by interpolation, samples of each type, in pieces of any size.

#include "sound/soundstream.h"
#include "tests/sound/soundsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace quarn;
using namespace quarn::test;
using namespace quarn::wavbuilder;

namespace {

// Drains the stream into one vector. Sample has to match the SampleType of the stream's format,
// which the caller sees to. The last piece may be short, so only the frames reported are copied,
// not the whole buffer.
template <typename Sample>
std::vector<Sample> readAll(SoundStream &stream, std::size_t piece)
{
    std::vector<Sample> all;
    const auto channels = static_cast<std::size_t>(stream.format().channels);
    std::vector<Sample> buffer(piece * channels);
    while (const std::size_t frames = stream.read(buffer.data(), piece))
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    return all;
}

// Builds the sound in memory, so a test needs neither sox nor a file and knows the input samples
// exactly.
SoundStream streamOf(std::uint16_t channels, std::uint32_t rate, const std::vector<std::int16_t> &samples,
                     const OutputFormat &format)
{
    return SoundStream(SoundDecoder::fromBytes(pcm16Sound(channels, rate, samples)), format);
}

// A sine of 440 Hz, amplitude 16000, as a mono sound.
std::vector<std::int16_t> sine(int rate, int frames)
{
    // The peak of 16000 is about half of full scale, which leaves room for an interpolated curve
    // to overshoot without clipping.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
    return samples;
}

} // namespace

// The rate is the same on both sides, so only the mixing can change a sample.
TEST(SoundStreamTest, ChannelsAreMixedDownOrSpread)
{
    // Halves round upwards: 3000 and 1001 have the mean 2000.5 and give 2001, while -5 and -6 have
    // -5.5 and give -5. For 5.1 to stereo the left side is (10 + 30 + 50) / 3 = 30 and the right
    // (20 + 40 + 60) / 3 = 40.
    const struct {
        const char *name;
        std::uint16_t from;
        std::vector<std::int16_t> samples;
        int to;
        std::vector<std::int16_t> expected;
    } cases[] = {
        {"stereo to mono: the mean, rounded", 2, {100, -100, 3000, 1001, -5, -6}, 1, {0, 2001, -5}},
        {"mono to stereo", 1, {7, -8}, 2, {7, 7, -8, -8}},
        {"mono to 5.1", 1, {9}, 6, {9, 9, 9, 9, 9, 9}},
        {"stereo to four channels: the rest silent", 2, {1, 2}, 4, {1, 2, 0, 0}},
        {"5.1 to stereo: even channels left, odd right", 6, {10, 20, 30, 40, 50, 60}, 2, {30, 40}},
        {"three channels to stereo", 3, {1, 2, 3}, 2, {2, 2}},
        {"8 channels unchanged", 8, {1, 2, 3, 4, 5, 6, 7, 8}, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto &c : cases) {
        SoundStream stream = streamOf(c.from, 8000, c.samples, {c.to, 8000, SampleType::Int16});
        EXPECT_EQ(readAll<std::int16_t>(stream, 100), c.expected) << c.name;
    }
}

TEST(SoundStreamTest, EverySampleTypeAtFullScale)
{
    // Both ends of the range, the steps around zero, and two values that show how 8 bits round.
    // Seven samples read three at a time also leave a last piece of one.
    const std::vector<std::int16_t> samples{-32768, -1, 0, 1, 32767, 128, -129};
    SoundStream int16 = streamOf(1, 8000, samples, {1, 8000, SampleType::Int16});
    EXPECT_EQ(readAll<std::int16_t>(int16, 3), samples);

    // Widening multiplies by 65536, so the most negative sample lands exactly on INT32_MIN, while
    // the largest stays 65535 below INT32_MAX.
    SoundStream int32 = streamOf(1, 8000, samples, {1, 8000, SampleType::Int32});
    EXPECT_EQ(readAll<std::int32_t>(int32, 3),
              (std::vector<std::int32_t>{INT32_MIN, -65536, 0, 65536, 32767 * 65536, 128 * 65536, -129 * 65536}));

    // The value is (sample + 32768) / 256, rounded and held to 255. So 128 gives 128.5 and becomes
    // 129, -129 gives 127.496 and becomes 127, and 32767 would round to 256 but stays at 255.
    SoundStream uint8 = streamOf(1, 8000, samples, {1, 8000, SampleType::UInt8});
    EXPECT_EQ(readAll<std::uint8_t>(uint8, 3), (std::vector<std::uint8_t>{0, 128, 128, 128, 255, 129, 127}));

    // Dividing by 32768, a power of two, is exact in a float, so plain equality works. The
    // positive end stops just short of 1.
    SoundStream real = streamOf(1, 8000, samples, {1, 8000, SampleType::Float});
    EXPECT_EQ(readAll<float>(real, 3), (std::vector<float>{-1.0f, -1.0f / 32768, 0.0f, 1.0f / 32768,
                                                          32767.0f / 32768, 128.0f / 32768, -129.0f / 32768}));
}

TEST(SoundStreamTest, ARateChangeKeepsTheWave)
{
    // The expected count is frames x to / from, rounded up, so a part of a frame at the end still
    // gets one of its own.
    const struct {
        int from, to, frames;
        std::int64_t outputFrames;
    } cases[] = {
        {22050, 48000, 20000, 43538}, // 20000 x 48000 / 22050 = 43537.4
        {48000, 22050, 20000, 9188},  // 9187.5
        {44100, 44100, 20000, 20000},
        {8000, 192000, 3000, 72000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        SoundStream stream = streamOf(1, static_cast<std::uint32_t>(c.from), sine(c.from, c.frames),
                                      {1, c.to, SampleType::Float});
        // The count is announced before anything is read, and the size check after reading holds
        // the stream to it.
        EXPECT_EQ(stream.frameCount(), c.outputFrames);
        const std::vector<float> out = readAll<float>(stream, 1000);
        ASSERT_EQ(out.size(), std::size_t(c.outputFrames));
        EXPECT_TRUE(stream.atEnd());
        // Against the true sine at the output's own instants, wherever the
        // curve has its four frames (at the ends it holds the end frame).
        // Holding the nearest frame instead would be off by up to 500.
        double worst = 0;
        for (std::size_t k = 0; k < out.size(); ++k) {
            // Output frame k lies at k x from / to in the source, and the curve needs the frames
            // from at - 1 to at + 2. From 22050 to 48000, k = 2 falls at 0.92 and is skipped; k =
            // 3 falls at 1.38 and uses frames 0 to 3.
            const std::int64_t at = std::int64_t(k) * c.from / c.to;
            if (at < 1 || at + 2 >= c.frames)
                continue;
            const double truth = 16000 * std::sin(2 * std::numbers::pi * 440 * double(k) / c.to);
            // Scaled back to 16-bit steps, so the limit of 25 is about 0.16% of the amplitude.
            worst = std::max(worst, std::abs(out[k] * 32768.0 - truth));
        }
        EXPECT_LT(worst, 25.0);
    }
}

TEST(SoundStreamTest, PiecesOfAnySizeGiveTheSameSound)
{
    // An IMA ADPCM sound from sox, longer than the stream's inner pieces,
    // to stereo floats at another rate.
    TempDir dir;
    runSox(dir, "sox -D -r 22050 -n -c 2 -e ima-adpcm in.wav synth 10001s sine 300-5000 pinknoise");
    const OutputFormat format{2, 48000, SampleType::Float};
    // A stream is used up by reading, so a new one is opened for each piece size.
    auto streamed = [&](std::size_t piece) {
        SoundStream stream(SoundDecoder::fromFile(dir.file("in.wav")), format);
        return readAll<float>(stream, piece);
    };
    // The request is larger than the whole sound, so this reference is made without the caller
    // splitting it.
    const std::vector<float> whole = streamed(1 << 20);
    ASSERT_EQ(whole.size(), 2u * 21771); // 10001 x 48000 / 22050 = 21770.6
    // Equality is exact: the position between two source frames and the frames around it must
    // carry over from one read to the next without drift.
    for (const std::size_t piece : {1, 7, 4099})
        EXPECT_EQ(streamed(piece), whole) << "pieces of " << piece;
}

TEST(SoundStreamTest, FormatsNoDeviceTakesAreRefused)
{
    // Each format breaks one limit by the smallest step and is otherwise ordinary. The sound
    // itself is valid and nothing is read, so the refusal must come while the stream is being
    // made.
    for (const OutputFormat &format : {OutputFormat{0, 48000}, OutputFormat{33, 48000}, OutputFormat{2, 999},
                                       OutputFormat{2, 768001}})
        EXPECT_THROW(streamOf(1, 8000, {1}, format), std::invalid_argument)
            << format.channels << " channels at " << format.sampleRate;
}
