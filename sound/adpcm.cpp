/*
 * Decodes single blocks of IMA and Microsoft ADPCM into interleaved 16-bit samples. Each decoder
 * works out the frame count from the block's size, seeds one state per channel from the block's
 * header, writes the frames the header holds, then runs the remaining nibbles through the channel
 * states. The state lives only for the call, so blocks can be decoded in any order. The caller
 * provides room for all the frames that the matching frame-count function reports.
 */
#include "sound/adpcm.h"

#include "platform/endian.h"
#include "sound/soundinfo.h"
#include "sound/wavformat.h"

#include <algorithm>

namespace quarn {

namespace {

// IMA ADPCM: the step for each of the 89 step indexes, and how a nibble
// moves the index.
constexpr std::array<std::int16_t, 89> ImaSteps{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Bit 8 of a nibble is only its sign, so both halves are alike. Small magnitudes (0 to 3) lower
// the index by one, larger ones raise it faster the larger they are.
constexpr std::array<int, 16> ImaIndexMoves{-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int ImaMaxIndex = static_cast<int>(ImaSteps.size()) - 1;

// Microsoft ADPCM: how a nibble scales the delta, in 256ths.
constexpr std::array<int, 16> MsDeltaScale{230, 230, 230, 230, 307, 409, 512, 614,
                                           768, 614, 512, 409, 307, 230, 230, 230};
// The floor keeps the delta from dying out: 16 * 230 >> 8 is 14 and is held at 16. Without it the
// delta could shrink to 0, and no later nibble could change it again.
constexpr int MsMinDelta = 16;
// A delta this large already spans every sample value; holding it there
// keeps a hostile block's arithmetic bounded.
constexpr std::int64_t MsMaxDelta = std::int64_t(1) << 24;

std::int16_t clampSample(std::int64_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

std::int16_t readInt16(const std::uint8_t *bytes)
{
    return static_cast<std::int16_t>(readUInt16LE(bytes));
}

// What each nibble does at each step index: the change to the sample and
// where the next nibble's move is found (the next index times 16), worked
// out once, so that decoding a nibble is one lookup.
struct ImaMove {
    int change;
    // Already multiplied by 16, so adding the next nibble gives its place in ImaMoves.
    int nextRow;
};

// Built at compile time, with 16 entries, one per nibble, for each step index in turn.
constexpr std::array<ImaMove, ImaSteps.size() * 16> ImaMoves = [] {
    std::array<ImaMove, ImaSteps.size() * 16> moves{};
    for (std::size_t index = 0; index < ImaSteps.size(); ++index)
        for (unsigned nibble = 0; nibble < 16; ++nibble) {
            const int step = ImaSteps[index];
            // An eighth of the step is added whatever the nibble, and each shift drops its
            // fraction separately, so the sum is not the same as one multiplication. At index 0
            // (step 7), nibble 7 gives 0 + 7 + 3 + 1 = 11 and nibble 15 gives -11; both move to
            // index 8, which is row 128.
            int change = step >> 3;
            if (nibble & 4)
                change += step;
            if (nibble & 2)
                change += step >> 1;
            if (nibble & 1)
                change += step >> 2;
            moves[index * 16 + nibble] = {nibble & 8 ? -change : change,
                                          16 * std::clamp(int(index) + ImaIndexMoves[nibble], 0, ImaMaxIndex)};
        }
    return moves;
}();

struct ImaChannel {
    int sample;
    // The step index times 16: a multiple of 16 from 0 to 1408, which keeps every lookup within
    // the table.
    int row;

    std::int16_t next(unsigned nibble)
    {
        const ImaMove &move = ImaMoves[static_cast<std::size_t>(row + nibble)];
        // The held value, not the raw sum, is what the next nibble builds on, so an overshoot does
        // not carry over.
        sample = std::clamp(sample + move.change, int(INT16_MIN), int(INT16_MAX));
        row = move.nextRow;
        return static_cast<std::int16_t>(sample);
    }
};

// One channel's predictor pair, step size and last two samples. The numbers are 64 bits wide
// because a delta at its ceiling times the largest scale, 768, does not fit in 32.
struct MsChannel {
    MsCoefficients coefficients;
    std::int64_t delta;
    std::int64_t newer;
    std::int64_t older;

    std::int16_t next(unsigned nibble)
    {
        // The coefficients are in 256ths. With 512 and -256 the line through the last two samples
        // is continued: newer 100 and older 90 predict (51200 - 23040) >> 8 = 110.
        const std::int64_t predicted = (newer * coefficients[0] + older * coefficients[1]) >> 8;
        // Four-bit two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1.
        const int signedNibble = nibble & 8 ? int(nibble) - 16 : int(nibble);
        const std::int16_t sample = clampSample(predicted + signedNibble * delta);
        older = newer;
        newer = sample;
        // Changed only after the sample has used the old delta. The scale is looked up by the
        // unsigned nibble: a delta of 100 becomes 239 after nibble 7 and 300 after nibble 8.
        delta = std::clamp((MsDeltaScale[nibble] * delta) >> 8, std::int64_t(MsMinDelta), MsMaxDelta);
        return sample;
    }
};

// The nibbles of `frames` frames, one per channel in turn. Mono and stereo,
// by far the most common, get loops of their own, where the compiler keeps
// each channel's state in registers; `Channels` 0 takes any count.
template <int Channels>
void decodeMsNibbles(const std::uint8_t *nibbles, std::int64_t frames, int channels,
                     std::array<MsChannel, MaxSoundChannels> &state, std::int16_t *out)
{
    std::array<MsChannel, Channels ? Channels : MaxSoundChannels> local{};
    const int count = Channels ? Channels : channels;
    // Works on a copy that is not written back, so the caller's `state` still holds the header's
    // values afterwards.
    std::copy_n(state.begin(), count, local.begin());
    std::int64_t n = 0;
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < count; ++c, ++n) {
            // `n` counts nibbles across all channels, the high half of a byte first. In stereo
            // each byte is one frame; with three channels a frame takes one and a half bytes, and
            // the next starts in the low half.
            const std::uint8_t byte = nibbles[n >> 1];
            out[n] = local[static_cast<std::size_t>(c)].next(n & 1 ? byte & 0x0F : byte >> 4);
        }
}

} // namespace

std::int64_t imaBlockFrames(std::int64_t size, int channels)
{
    const std::int64_t header = std::int64_t(wav::ImaHeaderBytes) * channels;
    // Tested before the division below, so a channel count of zero or less gives 0 frames.
    if (channels <= 0 || size < header)
        return 0;
    // The header gives one frame. Dividing before multiplying drops a last group that is not there
    // for every channel. With 4-byte headers and 4-byte groups of 8 samples, a stereo block of
    // 2048 bytes holds 1 + 2040 / 8 * 8 = 2041 frames.
    return 1 + (size - header) / (std::int64_t(wav::ImaGroupBytes) * channels) * wav::ImaGroupSamples;
}

std::int64_t msBlockFrames(std::int64_t size, int channels)
{
    const std::int64_t header = std::int64_t(wav::MsHeaderBytes) * channels;
    if (channels <= 0 || size < header)
        return 0;
    // Two frames stand in the header, the rest take a nibble per channel. With 7 header bytes a
    // channel, a stereo block of 1024 bytes holds 2 + 1010 * 2 / 2 = 1012 frames.
    return 2 + (size - header) * 2 / channels;
}

std::int64_t decodeImaBlock(const std::uint8_t *block, std::size_t size, int channels, std::int16_t *samples)
{
    const std::int64_t frames = imaBlockFrames(static_cast<std::int64_t>(size), channels);
    if (frames == 0)
        return 0;
    std::array<ImaChannel, MaxSoundChannels> state{};
    // Must come before the loop, which indexes the fixed-size `state` by channel.
    if (channels > MaxSoundChannels)
        throw SoundError("IMA ADPCM of " + std::to_string(channels) + " channels");
    for (int c = 0; c < channels; ++c) {
        const std::uint8_t *header = block + wav::ImaHeaderBytes * c;
        // The index is a whole byte in the block, so it is held at 88 to stay within the table.
        state[static_cast<std::size_t>(c)] = {readInt16(header), 16 * std::min<int>(header[2], ImaMaxIndex)};
        samples[c] = readInt16(header);
    }
    // Group by group, each channel's in turn, so that the channels' chains
    // of dependent steps overlap.
    const std::uint8_t *group = block + wav::ImaHeaderBytes * channels;
    const std::int64_t groupCount = (frames - 1) / wav::ImaGroupSamples;
    for (std::int64_t g = 0; g < groupCount; ++g) {
        // Frame 0 came from the header, so groups start at frame 1.
        std::int16_t *first = samples + (1 + g * wav::ImaGroupSamples) * channels;
        for (int c = 0; c < channels; ++c, group += wav::ImaGroupBytes) {
            ImaChannel &channel = state[static_cast<std::size_t>(c)];
            std::int16_t *out = first + c;
            for (int b = 0; b < wav::ImaGroupBytes; ++b) {
                // The low nibble comes first, the reverse of Microsoft ADPCM. Steps of `channels`
                // leave the gaps that the other channels' groups fill.
                out[(2 * b) * channels] = channel.next(group[b] & 0x0F);
                out[(2 * b + 1) * channels] = channel.next(group[b] >> 4);
            }
        }
    }
    return frames;
}

std::int64_t decodeMsBlock(const std::uint8_t *block, std::size_t size, int channels,
                           std::span<const MsCoefficients> coefficients, std::int16_t *samples)
{
    const std::int64_t frames = msBlockFrames(static_cast<std::int64_t>(size), channels);
    if (frames == 0)
        return 0;
    std::array<MsChannel, MaxSoundChannels> state{};
    if (channels > MaxSoundChannels)
        throw SoundError("Microsoft ADPCM of " + std::to_string(channels) + " channels");
    for (int c = 0; c < channels; ++c) {
        const std::uint8_t predictor = block[c];
        // The predictor is an index read from the data; it has to be checked before it picks a
        // pair from the table.
        if (predictor >= coefficients.size())
            throw SoundError("a Microsoft ADPCM block names predictor " + std::to_string(predictor) + " of "
                             + std::to_string(coefficients.size()));
        MsChannel &channel = state[static_cast<std::size_t>(c)];
        channel.coefficients = coefficients[predictor];
        // The header is laid out field by field, not channel by channel. In stereo the predictors
        // take bytes 0 and 1, the deltas 2 to 5, the newer samples 6 to 9 and the older ones 10 to
        // 13.
        channel.delta = readInt16(block + channels + 2 * c);
        channel.newer = readInt16(block + 3 * channels + 2 * c);
        channel.older = readInt16(block + 5 * channels + 2 * c);
        // The older sample is the earlier in time, so it becomes frame 0 although the header
        // stores it last.
        samples[c] = static_cast<std::int16_t>(channel.older);
        samples[channels + c] = static_cast<std::int16_t>(channel.newer);
    }
    const std::uint8_t *nibbles = block + wav::MsHeaderBytes * channels;
    std::int16_t *out = samples + 2 * channels;
    switch (channels) {
    case 1: decodeMsNibbles<1>(nibbles, frames - 2, channels, state, out); break;
    case 2: decodeMsNibbles<2>(nibbles, frames - 2, channels, state, out); break;
    default: decodeMsNibbles<0>(nibbles, frames - 2, channels, state, out); break;
    }
    return frames;
}

} // namespace quarn
