/*
 * Converts a decoder's 16-bit frames to an output's channels, rate and sample type. read() asks
 * haveInput() for the sound's frames around the current position; that decodes pieces and mixes
 * them at once into m_input, as floats on the 16-bit scale in the output's channels. inputFrame()
 * then finds the neighbours, interpolated() blends them and put() writes the result. The position
 * is a whole frame plus a fraction in units of 1 / the output's rate, advanced by read() and set
 * anew by seek().
 */
#include "sound/soundstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quarn {

namespace {

// Frames taken from the decoder at a time.
constexpr std::size_t PieceFrames = 4096;

// Copies bytes, so the target needs no alignment, and moves the caller's pointer on.
template <typename Sample>
void store(Sample value, unsigned char *&out)
{
    std::memcpy(out, &value, sizeof value);
    out += sizeof value;
}

// Catmull-Rom: the cubic through p1 and p2 with the slopes that p0 and p3
// give, at t between 0 (p1) and 1 (p2).
float interpolated(float p0, float p1, float p2, float p3, float t)
{
    return p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
}

} // namespace

int OutputFormat::bytesPerSample() const
{
    switch (sampleType) {
    case SampleType::UInt8: return 1;
    case SampleType::Int16: return 2;
    case SampleType::Int32:
    case SampleType::Float: return 4;
    }
    return 2;
}

SoundStream::SoundStream(SoundDecoder decoder, const OutputFormat &format)
    : m_decoder(std::move(decoder)), m_format(format), m_inChannels(m_decoder.info().channels),
      m_inputFrames(m_decoder.info().frameCount)
{
    if (format.channels < 1 || format.channels > OutputFormat::MaxChannels || format.sampleRate < OutputFormat::MinRate
        || format.sampleRate > OutputFormat::MaxRate)
        throw std::invalid_argument("no sound output takes " + std::to_string(format.channels) + " channels at "
                                    + std::to_string(format.sampleRate) + " frames a second");
    // The output's frame count is rounded up: 3 frames at 44100 make (3 x 48000 + 44099) / 44100 =
    // 4 at 48000. The last, k = 3, stands at 2.76; one more would stand at 3.675, past the end.
    const std::int64_t inRate = m_decoder.info().sampleRate;
    // Output frame k stands at input frame k x inRate / outRate, so the last
    // one is the last that stands before the sound's end.
    m_frameCount = (m_inputFrames * format.sampleRate + inRate - 1) / inRate;

    const int out = format.channels;
    m_mix.assign(static_cast<std::size_t>(out * m_inChannels), 0.0f);
    for (int j = 0; j < out; ++j) {
        if (m_inChannels == 1) {
            m_mix[static_cast<std::size_t>(j)] = 1.0f;
            continue;
        }
        // Counts the channels the loop below visits: six into two gives (6 - 1 - 0) / 2 + 1 = 3,
        // so channels 0, 2 and 4 weigh a third each. For an output channel past the sound's own
        // the loop does not run, so nothing is divided by the zero.
        const int sources = j < m_inChannels ? (m_inChannels - 1 - j) / out + 1 : 0;
        for (int i = j; i < m_inChannels; i += out)
            m_mix[static_cast<std::size_t>(j * m_inChannels + i)] = 1.0f / static_cast<float>(sources);
    }
    m_decoded.resize(PieceFrames * static_cast<std::size_t>(m_inChannels));
}

bool SoundStream::haveInput(std::int64_t last)
{
    const auto out = static_cast<std::size_t>(m_format.channels);
    const auto in = static_cast<std::size_t>(m_inChannels);
    while (m_inputFirst + static_cast<std::int64_t>(m_input.size() / out) <= last) {
        // What no later output frame needs: the frames before the one
        // ahead of the current position.
        const std::int64_t unneeded = std::max<std::int64_t>(0, m_position - 1) - m_inputFirst;
        if (unneeded >= static_cast<std::int64_t>(PieceFrames)) {
            m_input.erase(m_input.begin(), m_input.begin() + unneeded * static_cast<std::int64_t>(out));
            m_inputFirst += unneeded;
        }
        const std::size_t got = m_decoder.read(m_decoded.data(), PieceFrames);
        if (got == 0)
            return false;
        std::size_t at = m_input.size();
        m_input.resize(at + got * out);
        for (std::size_t f = 0; f < got; ++f) {
            const std::int16_t *frame = m_decoded.data() + f * in;
            for (std::size_t j = 0; j < out; ++j) {
                const float *weights = m_mix.data() + j * in;
                float sum = 0.0f;
                for (std::size_t i = 0; i < in; ++i)
                    sum += weights[i] * frame[i];
                m_input[at++] = sum;
            }
        }
    }
    return true;
}

const float *SoundStream::inputFrame(std::int64_t index) const
{
    // An index beyond either end repeats the first or last frame, which gives the interpolation
    // its missing neighbours. An empty sound does not get here, as read() has no frames to give;
    // an upper bound of -1 would make the clamp undefined.
    const std::int64_t clamped = std::clamp<std::int64_t>(index, 0, m_inputFrames - 1);
    return m_input.data() + (clamped - m_inputFirst) * m_format.channels;
}

void SoundStream::put(const float *frame, unsigned char *&out) const
{
    const int channels = m_format.channels;
    switch (m_format.sampleType) {
    case SampleType::UInt8:
        // 32767 rounds to 128 and would become 256, so the clamp holds it at 255.
        for (int c = 0; c < channels; ++c)
            store(static_cast<std::uint8_t>(std::clamp(std::floor(frame[c] / 256.0f + 0.5f) + 128.0f, 0.0f, 255.0f)),
                  out);
        break;
    case SampleType::Int16:
        for (int c = 0; c < channels; ++c)
            store(static_cast<std::int16_t>(std::clamp(std::floor(frame[c] + 0.5f), -32768.0f, 32767.0f)), out);
        break;
    case SampleType::Int32:
        for (int c = 0; c < channels; ++c) {
            // A float cannot hold INT32_MAX exactly, so scaling and clamping are done in double.
            const double scaled = std::floor(double(frame[c]) * 65536.0 + 0.5);
            store(static_cast<std::int32_t>(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX))), out);
        }
        break;
    case SampleType::Float:
        // Not clamped: a cubic that overshoots its neighbours can go past 1.0.
        for (int c = 0; c < channels; ++c)
            store(frame[c] / 32768.0f, out);
        break;
    }
}

void SoundStream::seek(std::int64_t frame)
{
    frame = std::clamp<std::int64_t>(frame, 0, m_frameCount);
    const std::int64_t outRate = m_format.sampleRate;
    // Gives the same place that read() reaches by steps: from 44100 to 48000, output frame 100 is
    // 4410000 / 48000, so position 91 and fraction 42000, and decoding starts at frame 90.
    const std::int64_t at = frame * m_decoder.info().sampleRate;
    m_position = at / outRate;
    m_fraction = at % outRate;
    m_framesRead = frame;
    // From the frame before: the interpolation looks one frame back.
    m_inputFirst = std::max<std::int64_t>(0, m_position - 1);
    m_input.clear();
    m_decoder.seek(m_inputFirst);
}

std::size_t SoundStream::read(void *target, std::size_t frames)
{
    auto *out = static_cast<unsigned char *>(target);
    const std::int64_t inRate = m_decoder.info().sampleRate;
    const std::int64_t outRate = m_format.sampleRate;
    const int channels = m_format.channels;
    std::size_t done = 0;
    while (done < frames && m_framesRead < m_frameCount) {
        // The cubic reaches two frames ahead; near the end the last real frame is enough. This
        // comes before the pointers are taken, because growing m_input may move it.
        if (!haveInput(std::min(m_position + 2, m_inputFrames - 1))) {
            m_frameCount = m_framesRead; // the decoder keeps its count, so this is never reached
            break;
        }
        const float *p1 = inputFrame(m_position);
        if (m_fraction == 0) {
            put(p1, out);
        } else {
            const float t = static_cast<float>(m_fraction) / static_cast<float>(outRate);
            const float *p0 = inputFrame(m_position - 1);
            const float *p2 = inputFrame(m_position + 1);
            const float *p3 = inputFrame(m_position + 2);
            float frame[OutputFormat::MaxChannels];
            for (int c = 0; c < channels; ++c)
                frame[c] = interpolated(p0[c], p1[c], p2[c], p3[c], t);
            put(frame, out);
        }
        ++done;
        ++m_framesRead;
        // Whole numbers keep the position free of rounding drift. From 44100 to 48000 the fraction
        // goes 0, 44100, then 88200 - 48000 = 40200 with a step to frame 1. One subtraction is
        // enough, as both terms are below outRate.
        m_position += inRate / outRate;
        m_fraction += inRate % outRate;
        if (m_fraction >= outRate) {
            m_fraction -= outRate;
            ++m_position;
        }
    }
    return done;
}

} // namespace quarn
