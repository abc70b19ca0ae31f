#pragma once

// The two ADPCM codecs of WAVE files, a block at a time. A block decodes on
// its own, so a sound can start anywhere on a block's boundary.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quarn {

using MsCoefficients = std::array<std::int16_t, 2>;

// The frames a block of `size` bytes holds: a whole block, or the last one
// cut short. Bytes that make no whole sample for every channel are left
// over; a block too short for its header holds none.
std::int64_t imaBlockFrames(std::int64_t size, int channels);
std::int64_t msBlockFrames(std::int64_t size, int channels);

// Decode one block into interleaved samples (room for its frames times
// `channels`); return the frames written. A Microsoft ADPCM block that names
// a predictor outside `coefficients` throws SoundError.
std::int64_t decodeImaBlock(const std::uint8_t *block, std::size_t size, int channels, std::int16_t *samples);
std::int64_t decodeMsBlock(const std::uint8_t *block, std::size_t size, int channels,
                           std::span<const MsCoefficients> coefficients, std::int16_t *samples);

} // namespace quarn
