#include "sound/waveform.h"

#include "sound/sounddecoder.h"

#include <algorithm>

namespace quarn {

namespace {

// Frames decoded at a time, and between looks at the stop flag.
constexpr std::size_t PieceFrames = 8192;

} // namespace

std::int64_t Waveform::bucketOf(std::int64_t frame) const
{
    // Frame counts stay far below 2^63 / Buckets: a sound's data is at most
    // what a 64-bit file holds, and a frame is at least a byte.
    return frameCount > 0 ? frame * static_cast<std::int64_t>(peaks.size()) / frameCount : 0;
}

std::vector<Waveform::Peak> Waveform::columns(int count) const
{
    std::vector<Peak> shown(static_cast<std::size_t>(std::max(count, 0)));
    if (peaks.empty())
        return shown;
    const auto stretches = static_cast<std::int64_t>(peaks.size());
    for (int c = 0; c < count; ++c) {
        const std::int64_t first = c * stretches / count;
        const std::int64_t last = std::max(first + 1, (c + 1) * stretches / count);
        Peak peak = peaks[static_cast<std::size_t>(first)];
        for (std::int64_t b = first + 1; b < last; ++b) {
            peak.low = std::min(peak.low, peaks[static_cast<std::size_t>(b)].low);
            peak.high = std::max(peak.high, peaks[static_cast<std::size_t>(b)].high);
        }
        shown[static_cast<std::size_t>(c)] = peak;
    }
    return shown;
}

std::optional<Waveform> measureWaveform(SoundDecoder &decoder, const std::atomic<bool> *stop)
{
    Waveform waveform;
    waveform.frameCount = decoder.info().frameCount;
    waveform.peaks.assign(static_cast<std::size_t>(std::min<std::int64_t>(Waveform::Buckets, waveform.frameCount)),
                          Waveform::Peak{INT16_MAX, INT16_MIN});
    decoder.seek(0);
    const auto channels = static_cast<std::size_t>(decoder.info().channels);
    std::vector<std::int16_t> samples(PieceFrames * channels);
    std::int64_t frame = 0;
    while (const std::size_t got = decoder.read(samples.data(), PieceFrames)) {
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        // A stretch at a time: the frames up to the next stretch's first.
        std::size_t at = 0;
        while (at < got) {
            const std::int64_t bucket = waveform.bucketOf(frame);
            const std::int64_t next = ((bucket + 1) * waveform.frameCount + std::int64_t(waveform.peaks.size()) - 1)
                                      / std::int64_t(waveform.peaks.size());
            const std::size_t end = std::min(got, at + static_cast<std::size_t>(next - frame));
            Waveform::Peak &peak = waveform.peaks[static_cast<std::size_t>(bucket)];
            const auto [low, high] = std::minmax_element(samples.data() + at * channels, samples.data() + end * channels);
            peak.low = std::min(peak.low, *low);
            peak.high = std::max(peak.high, *high);
            frame += static_cast<std::int64_t>(end - at);
            at = end;
        }
    }
    return waveform;
}

} // namespace quarn
