#pragma once

#include "sound/adpcm.h"
#include "sound/soundinfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

class SoundSource;

enum class SoundEncoding : std::uint8_t { Pcm, Float, ImaAdpcm, MsAdpcm };

// What the header of a RIFF WAVE sound says about its data, checked against
// itself and bounded by the bytes there are.
struct WavHeader {
    SoundInfo info;
    SoundEncoding encoding = SoundEncoding::Pcm;
    int bitsPerSample = 0;   // of PCM and float samples
    int blockAlign = 0;      // bytes a frame (PCM, float) or a block (ADPCM)
    int samplesPerBlock = 0; // frames in a whole ADPCM block
    std::vector<MsCoefficients> coefficients; // Microsoft ADPCM's predictors
    std::int64_t dataOffset = 0; // from the sound's first byte
    std::int64_t dataSize = 0;   // what is there, whatever the header claims
};

// Whether `bytes` begin with a RIFF WAVE header: "RIFF" and "WAVE" in their
// places.
bool hasWavSignature(const unsigned char *bytes, std::size_t size);

// Reads the chunks up to the format and the data, skipping any others, and
// checks the format: PCM of 8 (unsigned), 16, 24 or 32 bits, float of 32 or
// 64 bits (either also as WAVE_FORMAT_EXTENSIBLE), IMA ADPCM or Microsoft
// ADPCM, 1 to 8 channels, 1,000 to 192,000 frames a second. A data chunk
// that claims more than the source holds is cut to what it holds; a fact
// chunk may only lower a compressed sound's frame count. Throws SoundError,
// or IoError when the source cannot be read.
WavHeader readWavHeader(SoundSource &source);

// The header of a plain 16-bit PCM WAV file of `frames` frames. Throws
// std::length_error when they would not fit in a WAV file (4 GiB): the
// sound is good, the file format too small.
std::string plainWavHeader(int channels, int sampleRate, std::int64_t frames);

} // namespace quarn
