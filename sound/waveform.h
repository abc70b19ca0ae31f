#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace quarn {

class SoundDecoder;

// The outline of a whole sound, for drawing it at any width: its frames cut
// into a fixed number of equal stretches (fewer for a sound of fewer
// frames), and of each the lowest and highest sample of any channel. Its
// memory is that of the stretches alone, whatever the sound's length.
struct Waveform {
    static constexpr int Buckets = 4096;

    struct Peak {
        std::int16_t low = 0;
        std::int16_t high = 0;
        friend bool operator==(const Peak &, const Peak &) = default;
    };

    std::int64_t frameCount = 0;
    std::vector<Peak> peaks; // min(Buckets, frameCount) stretches, in order

    // The stretch that holds frame `frame`.
    std::int64_t bucketOf(std::int64_t frame) const;
    // The peaks brought to `count` columns: each the lowest and highest of
    // the stretches it covers; wider than there are stretches, each column
    // shows the one it stands on.
    std::vector<Peak> columns(int count) const;
};

// Decodes the whole sound from its start and measures its waveform; the
// decoder is left at its end. Returns nothing once `stop` is set (looked
// at every few thousand frames). Throws what SoundDecoder::read throws.
std::optional<Waveform> measureWaveform(SoundDecoder &decoder, const std::atomic<bool> *stop = nullptr);

} // namespace quarn
