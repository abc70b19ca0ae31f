// Seeking a sound: from any frame, the decoder and the stream give what a
// read from the start gives from there, whatever the encoding.

#include "platform/ioerror.h"
#include "sound/sounddecoder.h"
#include "sound/soundstream.h"
#include "tests/sound/soundsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace quarn;
using namespace quarn::test;
using namespace quarn::wavbuilder;

namespace {

// A whole WAV file in memory, with a name for the failure messages.
struct Sound {
    const char *name;
    std::string bytes;
};

// Sounds of a few thousand frames that are not a whole number of blocks.
std::vector<Sound> sounds(const TempDir &dir)
{
    // 6002 samples from -20000 to 22007, all different and within 16 bits, so that a seek that
    // lands one frame off can't pass.
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < 2 * 3001; ++i)
        ramp.push_back(static_cast<std::int16_t>(i * 7 - 20000));
    std::vector<Sound> made{{"16-bit stereo PCM", pcm16Sound(2, 22050, ramp)}};
    for (const char *encoding : {"ima-adpcm", "ms-adpcm"}) {
        // The file is overwritten on each turn, so its bytes are read at once. 3001 frames leave
        // 476 in the last IMA block of 505, and a single one in the last MS block of 500.
        runSox(dir, std::string("sox -D -r 22050 -n -c 2 -e ") + encoding + " made.wav synth 3001s sine 300-5000");
        made.push_back({encoding, readFile(dir.file("made.wav"))});
    }
    return made;
}

// Samples are interleaved, so a frame starts at frame * channels. A frame equal to the count gives
// an empty tail.
std::vector<std::int16_t> tail(const std::vector<std::int16_t> &all, std::int64_t frame, int channels)
{
    return {all.begin() + static_cast<std::ptrdiff_t>(frame * channels), all.end()};
}

} // namespace

TEST(SoundSeekTest, DecoderGoesOnFromAnyFrame)
{
    TempDir dir;
    for (const Sound &sound : sounds(dir)) {
        SCOPED_TRACE(sound.name);
        SoundDecoder whole = SoundDecoder::fromBytes(sound.bytes);
        const std::vector<std::int16_t> all = decodeAll(whole);
        const std::int64_t frames = whole.info().frameCount;
        // The positions below, up to 2222 and frames - 1, need a sound of this length.
        ASSERT_GT(frames, 3000);
        const int channels = whole.info().channels;
        // The start, inside and at the edges of a block (sox's IMA blocks
        // hold 505 frames at 22050 a second, its MS ones 500), and the end.
        for (const std::int64_t frame : {std::int64_t(0), std::int64_t(1), std::int64_t(499), std::int64_t(500),
                                         std::int64_t(505), std::int64_t(2222), frames - 1, frames}) {
            SCOPED_TRACE(frame);
            SoundDecoder decoder = SoundDecoder::fromBytes(sound.bytes);
            // Moves the decoder into a block first; a seek to 0 on a fresh decoder would prove
            // nothing.
            std::vector<std::int16_t> first(100 * std::size_t(channels));
            decoder.read(first.data(), 100); // from wherever it was
            decoder.seek(frame);
            EXPECT_EQ(decoder.framesRead(), frame);
            // Pieces of 333 frames, where the reference was read in pieces of 1000, so reads end
            // at other places within the blocks.
            EXPECT_EQ(decodeAll(decoder, 333), tail(all, frame, channels));
            EXPECT_TRUE(decoder.atEnd());
        }
        // Past either end: held there.
        SoundDecoder decoder = SoundDecoder::fromBytes(sound.bytes);
        // One decoder for both: after being held at the end it must still come back to frame 0 and
        // play everything.
        decoder.seek(frames + 1000);
        EXPECT_TRUE(decoder.atEnd());
        decoder.seek(-5);
        EXPECT_EQ(decodeAll(decoder), all);
    }
}

TEST(SoundSeekTest, StreamGoesOnFromAnyFrameAtAnotherRate)
{
    TempDir dir;
    for (const Sound &sound : sounds(dir)) {
        SCOPED_TRACE(sound.name);
        // The first format keeps the sound's rate and channels, the second mixes down to mono at a
        // rate that isn't a multiple, the third doubles the rate.
        for (const OutputFormat format : {OutputFormat{2, 22050, SampleType::Int16}, OutputFormat{1, 48000, SampleType::Int16},
                                          OutputFormat{2, 44100, SampleType::Int16}}) {
            SCOPED_TRACE(format.sampleRate);
            SoundStream whole(SoundDecoder::fromBytes(sound.bytes), format);
            std::vector<std::int16_t> all(std::size_t(whole.frameCount() * format.channels));
            ASSERT_EQ(whole.read(all.data(), std::size_t(whole.frameCount())), std::size_t(whole.frameCount()));
            // Frames are counted at the output's rate. At 48000, frame 3 lies at 3 * 22050 / 48000
            // = 1.38 frames of the sound, so the seek has to restore the position between two
            // frames as well.
            for (const std::int64_t frame : {std::int64_t(0), std::int64_t(3), std::int64_t(1001), whole.frameCount() - 2}) {
                SCOPED_TRACE(frame);
                SoundStream stream(SoundDecoder::fromBytes(sound.bytes), format);
                std::vector<std::int16_t> rest(all.size());
                // At 22050 this asks for more than the sound's 3001 frames, so the seek starts
                // from the end; at the higher rates it starts in the middle.
                stream.read(rest.data(), 4000); // from wherever it was
                stream.seek(frame);
                EXPECT_EQ(stream.framesRead(), frame);
                // Asks for more than is left unless frame is 0; the count returned cuts off what
                // the earlier read left in the buffer.
                const std::size_t got = stream.read(rest.data(), std::size_t(whole.frameCount()));
                rest.resize(got * std::size_t(format.channels));
                EXPECT_EQ(rest, tail(all, frame, format.channels));
                EXPECT_TRUE(stream.atEnd());
            }
        }
    }
}

TEST(SoundSourceTest, AnArchiveRewrittenWhileItPlaysIsToldNotPlayed)
{
    TempDir dir;
    const SoundArchive archive = archiveWith(dir, wavbuilder::sound({}, std::string(400000, '\x10')), "door.rez");
    SoundDecoder decoder = SoundDecoder::fromArchive(*archive.opened, archive.entry);
    std::vector<std::int16_t> samples(1000);
    // A first read succeeds, so the change comes while the sound is playing and not before it.
    ASSERT_EQ(decoder.read(samples.data(), 100), 100u);
    // The same size, other bytes, in place.
    std::string bytes = readFile(archive.path);
    // Only the last 1000 bytes change, far beyond the 100 frames already read.
    std::fill(bytes.end() - 1000, bytes.end(), '\x40');
    {
        std::fstream file(archive.path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        // The error may come at a later read, as frames decoded before the change could still be
        // given out; reaching the end without it is the failure.
        while (decoder.read(samples.data(), 1000) > 0) {
        }
        FAIL() << "the rewritten archive was played";
    } catch (const IoError &error) {
        EXPECT_EQ(error.code(), FileChanged);
    }
}
