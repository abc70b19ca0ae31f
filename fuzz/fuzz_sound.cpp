// Any entry data handed to the sound decoder must end in samples or a clean
// error: exactly the frames its header promised, never more samples than
// its bytes can hold, and a conversion to a device's format that ends.

#include "archive/entryrecord.h"
#include "fuzz/fuzzfile.h"
#include "sound/soundstream.h"

#include <exception>
#include <string>
#include <vector>

namespace {

// 4-bit ADPCM packs the most: two samples a byte, headers aside.
bool tooMany(const quarn::SoundInfo &info, std::size_t size)
{
    return info.frameCount * info.channels > 2 * static_cast<std::int64_t>(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quarn::fuzz::writeInput(data, size);
    try {
        quarn::SoundDecoder decoder = quarn::SoundDecoder::fromFile(quarn::fuzz::inputPath());
        const quarn::SoundInfo info = decoder.info();
        if (tooMany(info, size))
            __builtin_trap();
        std::vector<std::int16_t> samples(4096 * static_cast<std::size_t>(info.channels));
        std::int64_t frames = 0;
        while (const std::size_t count = decoder.read(samples.data(), 4096))
            frames += static_cast<std::int64_t>(count);
        if (frames != info.frameCount || !decoder.atEnd())
            __builtin_trap();
    } catch (const std::exception &error) {
        if (!*error.what())
            __builtin_trap();
    }

    // The same bytes from memory, converted to a format that differs from
    // input to input; the first 64k frames suffice.
    constexpr int Rates[] = {8000, 44100, 48000, 96000};
    constexpr quarn::SampleType Types[] = {quarn::SampleType::UInt8, quarn::SampleType::Int16,
                                           quarn::SampleType::Int32, quarn::SampleType::Float};
    const quarn::OutputFormat format{1 + static_cast<int>(size % 6), Rates[size / 6 % 4], Types[size / 24 % 4]};
    try {
        quarn::SoundStream stream(
            quarn::SoundDecoder::fromBytes(std::string(reinterpret_cast<const char *>(data), size)), format);
        std::vector<unsigned char> out(1024 * static_cast<std::size_t>(format.bytesPerFrame()));
        std::int64_t frames = 0;
        while (frames < 65536) {
            const std::size_t count = stream.read(out.data(), 1024);
            if (count == 0)
                break;
            frames += static_cast<std::int64_t>(count);
        }
        if (frames > stream.frameCount() || (frames < 65536 && !stream.atEnd()))
            __builtin_trap();
    } catch (const std::exception &error) {
        if (!*error.what())
            __builtin_trap();
    }
    return 0;
}
