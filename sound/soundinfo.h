#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quarn {

// What the program plays: 1 to 8 channels at 1,000 to 192,000 frames a second.
inline constexpr int MaxSoundChannels = 8;
inline constexpr int MinSampleRate = 1000;
inline constexpr int MaxSampleRate = 192000;

// A sound the program cannot play: no RIFF WAVE header, a format it does
// not decode, or a header that contradicts itself. The message is in plain
// words, lower case, made to follow "Not a sound the program can play: ".
class SoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a sound's header tells, with the frame count bounded by the bytes
// that are really there.
struct SoundInfo {
    int channels = 0;
    int sampleRate = 0;   // frames a second
    std::string encoding; // for people: "16-bit PCM", "IMA ADPCM", ...
    std::int64_t frameCount = 0;

    double duration() const { return sampleRate > 0 ? double(frameCount) / sampleRate : 0.0; } // seconds
};

} // namespace quarn
