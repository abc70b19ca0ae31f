#pragma once

#include "sound/sounddecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarn {

// The sample types sound devices take (those of Qt's QAudioFormat), each in
// the machine's own byte order.
enum class SampleType : std::uint8_t { UInt8, Int16, Int32, Float };

// What a sound device takes. A stream makes any sound into this.
struct OutputFormat {
    static constexpr int MaxChannels = 32;
    static constexpr int MinRate = 1000;
    static constexpr int MaxRate = 768000;

    int channels = 2;
    int sampleRate = 48000;
    SampleType sampleType = SampleType::Int16;

    int bytesPerSample() const;
    int bytesPerFrame() const { return channels * bytesPerSample(); }
};

// A sound decoded and converted to a device's format a piece at a time, as
// the device asks for it; nothing is decoded ahead but the piece at hand.
// Channels: output channel j mixes (averages) the sound's channels j,
// j + n, j + 2n, ... for n output channels, so a stereo sound mixes down to
// mono and 5.1 down to stereo; a mono sound goes to every channel; output
// channels past the sound's own stay silent. Rate: cubic (Catmull-Rom)
// interpolation between the sound's frames; at an equal rate the samples
// pass unchanged. Float samples are full scale at 1.0.
class SoundStream {
public:
    // Throws std::invalid_argument for a format outside 1 to 32 channels or
    // 1,000 to 768,000 frames a second.
    SoundStream(SoundDecoder decoder, const OutputFormat &format);

    const SoundInfo &info() const { return m_decoder.info(); } // the sound's own
    const OutputFormat &format() const { return m_format; }
    // Output frames in all, and handed out so far.
    std::int64_t frameCount() const { return m_frameCount; }
    std::int64_t framesRead() const { return m_framesRead; }
    bool atEnd() const { return m_framesRead == m_frameCount; }

    // Writes up to `frames` frames to `target` (room for frames x
    // format().bytesPerFrame() bytes) and returns how many; fewer only at the
    // end, where it returns 0. Throws what SoundDecoder::read throws.
    std::size_t read(void *target, std::size_t frames);

    // Goes on from output frame `frame` (held within 0 .. frameCount()): the
    // next read gives what a read from the start would give from there.
    // Decodes nothing but the piece at the new place. Throws what
    // SoundDecoder::seek throws.
    void seek(std::int64_t frame);

private:
    // Decodes on until the sound's frame `last` is in m_input; false when
    // the decoder ends first.
    bool haveInput(std::int64_t last);
    const float *inputFrame(std::int64_t index) const;
    // Writes a frame of the output's channels in its sample type.
    void put(const float *frame, unsigned char *&out) const;

    SoundDecoder m_decoder;
    OutputFormat m_format;
    int m_inChannels;
    std::int64_t m_inputFrames;
    std::int64_t m_frameCount;
    std::int64_t m_framesRead = 0;
    // m_mix[j * m_inChannels + i]: how much of the sound's channel i goes to
    // output channel j.
    std::vector<float> m_mix;
    std::vector<std::int16_t> m_decoded;
    // Decoded frames already in the output's channels, from m_inputFirst on.
    std::vector<float> m_input;
    std::int64_t m_inputFirst = 0;
    // Where the next output frame lies among the sound's frames: at
    // m_position + m_fraction / (the output's rate).
    std::int64_t m_position = 0;
    std::int64_t m_fraction = 0;
};

} // namespace quarn
