// The decoder against sox: every format sox writes, decoded from inside an
// archive, must give sox's own samples (within 1 for ADPCM).

#include "sound/sounddecoder.h"
#include "tests/sound/soundsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quarn;
using namespace quarn::test;

namespace {

constexpr int Frames = 3001; // odd, so that ADPCM sounds end inside a block

struct SoxCase {
    const char *name;
    const char *encoding; // sox's options for the file it writes
    int rate;
    int channels;
    const char *expected; // SoundInfo::encoding
    int tolerance;
};

const SoxCase SoxCases[] = {
    {"8-bit unsigned PCM", "-e unsigned -b 8", 22050, 2, "8-bit PCM", 0},
    {"16-bit PCM", "-e signed -b 16", 22050, 1, "16-bit PCM", 0},
    {"24-bit PCM", "-e signed -b 24", 44100, 2, "24-bit PCM", 0},
    {"32-bit PCM", "-e signed -b 32", 48000, 1, "32-bit PCM", 0},
    {"32-bit float", "-e floating-point -b 32", 22050, 2, "32-bit float", 0},
    {"64-bit float", "-e floating-point -b 64", 11025, 1, "64-bit float", 0},
    {"8 channels", "-e signed -b 16", 22050, 8, "16-bit PCM", 0},
    {"1,000 Hz", "-e signed -b 16", 1000, 1, "16-bit PCM", 0},
    {"192,000 Hz", "-e signed -b 24", 192000, 2, "24-bit PCM", 0},
    {"IMA ADPCM mono", "-e ima-adpcm", 22050, 1, "IMA ADPCM", 1},
    {"IMA ADPCM stereo", "-e ima-adpcm", 44100, 2, "IMA ADPCM", 1},
    {"IMA ADPCM 5 channels", "-e ima-adpcm", 8000, 5, "IMA ADPCM", 1},
    {"Microsoft ADPCM mono", "-e ms-adpcm", 22050, 1, "Microsoft ADPCM", 1},
    {"Microsoft ADPCM stereo", "-e ms-adpcm", 44100, 2, "Microsoft ADPCM", 1},
    {"Microsoft ADPCM 3 channels", "-e ms-adpcm", 16000, 3, "Microsoft ADPCM", 1},
};

// Writes a sound with sox: a sweep, noise and a square wave in turn on the
// channels, near full scale so that clipping shows too.
std::string soxSound(const TempDir &dir, const SoxCase &c, const std::string &file)
{
    const std::string rate = std::to_string(c.rate);
    runSox(dir, "sox -D -r " + rate + " -n -c " + std::to_string(c.channels) + " " + c.encoding + " " + file
                    + " synth " + std::to_string(Frames) + "s sine 300-5000 pinknoise square 440 vol 0.95");
    return readFile(dir.file(file));
}

int largestDifference(const std::vector<std::int16_t> &ours, const std::vector<std::int16_t> &sox)
{
    int largest = 0;
    for (std::size_t i = 0; i < ours.size() && i < sox.size(); ++i)
        largest = std::max(largest, std::abs(ours[i] - sox[i]));
    return largest;
}

} // namespace

TEST(SoxDecodingTest, EveryFormatSoxWritesDecodesToSoxsSamples)
{
    TempDir dir;
    for (const SoxCase &c : SoxCases) {
        SCOPED_TRACE(c.name);
        const std::string sound = soxSound(dir, c, "in.wav");
        const std::vector<std::int16_t> reference = soxSamples(dir, "in.wav");
        const SoundArchive archive = archiveWith(dir, sound);
        ASSERT_TRUE(isSound(*archive.opened, archive.entry));

        SoundDecoder decoder = SoundDecoder::fromArchive(*archive.opened, archive.entry);
        const SoundInfo &info = decoder.info();
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.encoding, c.expected);
        EXPECT_EQ(info.frameCount, Frames);
        EXPECT_DOUBLE_EQ(info.duration(), double(Frames) / c.rate);

        const std::vector<std::int16_t> ours = decodeAll(decoder, 777);
        ASSERT_EQ(ours.size(), std::size_t(Frames) * c.channels);
        // sox plays an ADPCM sound's padded last block whole; the fact
        // chunk says where the sound ends.
        ASSERT_GE(reference.size(), ours.size());
        if (c.tolerance == 0) {
            EXPECT_EQ(reference.size(), ours.size());
        }
        EXPECT_LE(largestDifference(ours, reference), c.tolerance);
        EXPECT_TRUE(decoder.atEnd());
        EXPECT_EQ(decoder.read(nullptr, 10), 0u);
    }
}
