/*
 * Turns a WAV sound's data into interleaved 16-bit samples on demand. A SoundSource supplies raw
 * bytes, the header read in the constructor sizes two buffers, and read() loops over
 * decodePiece(), which fills m_bytes from the source and converts it into the target it is given.
 * Three counters share the work: m_dataRead is the place in the data chunk, m_framesDecoded counts
 * frames that left decodePiece(), and m_framesRead those handed to the caller. The last two differ
 * by what still waits in m_decoded, so seek() has to set them together.
 */
#include "sound/sounddecoder.h"

#include "archive/entryrecord.h"
#include "platform/endian.h"
#include "sound/wavformat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace quarn {

namespace {

// PCM and float frames converted at a time: small enough for the first
// samples to come at once, large enough to read in few calls.
constexpr std::int64_t PcmPieceFrames = 4096;

// A wider sample brought to 16 bits: rounded to the nearest, halves up,
// and held within range.
std::int16_t narrowed(std::int64_t value, int shift)
{
    // Adding half a step before the arithmetic shift does the rounding: the 24-bit 8388607 becomes
    // (8388607 + 128) >> 8 = 32768, one past the range, and the clamp makes it 32767. The 64-bit
    // type keeps the addition from overflowing near the top of 32-bit input.
    const std::int64_t rounded = (value + (std::int64_t(1) << (shift - 1))) >> shift;
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(rounded, INT16_MIN, INT16_MAX));
}

// A float sample, full scale at 1.0, brought to 16 bits the same way.
std::int16_t narrowed(double value)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined, so it
    // becomes silence.
    if (std::isnan(value))
        return 0;
    const double scaled = std::floor(value * 32768.0 + 0.5);
    return static_cast<std::int16_t>(std::clamp(scaled, double(INT16_MIN), double(INT16_MAX)));
}

} // namespace

bool isSound(const OpenArchive &archive, const EntryRecord &entry) noexcept
{
    try {
        SoundSource source = SoundSource::fromArchive(archive, entry);
        unsigned char head[wav::FirstChunkOffset];
        // An entry of fewer than twelve bytes fails the first test, so the signature check sees
        // only a filled buffer.
        return source.readAt(0, head, sizeof head) == sizeof head && hasWavSignature(head, sizeof head);
    } catch (const std::exception &) {
        return false; // an entry that cannot even be read is no sound to offer
    }
}

SoundDecoder SoundDecoder::fromArchive(const OpenArchive &archive, const EntryRecord &entry)
{
    return SoundDecoder(SoundSource::fromArchive(archive, entry));
}

SoundDecoder SoundDecoder::fromFile(const std::string &path)
{
    return SoundDecoder(SoundSource::fromFile(path));
}

SoundDecoder SoundDecoder::fromBytes(std::string bytes)
{
    return SoundDecoder(SoundSource::fromBytes(std::move(bytes)));
}

SoundDecoder::SoundDecoder(SoundSource source)
    : m_source(std::move(source)), m_header(readWavHeader(m_source))
{
    const bool adpcm = m_header.encoding == SoundEncoding::ImaAdpcm || m_header.encoding == SoundEncoding::MsAdpcm;
    // m_decoded holds exactly one piece, and read() derives the piece size from it. An ADPCM piece
    // is one block; a PCM piece is at most 4096 frames, less for a shorter sound, but at least
    // one, so that an empty sound does not make the piece zero frames long.
    const std::int64_t frames = adpcm ? m_header.samplesPerBlock
                                      : std::min(PcmPieceFrames, std::max<std::int64_t>(m_header.info.frameCount, 1));
    m_bytes.resize(static_cast<std::size_t>(adpcm ? m_header.blockAlign : frames * m_header.blockAlign));
    m_decoded.resize(static_cast<std::size_t>(frames * m_header.info.channels));
}

std::size_t SoundDecoder::read(std::int16_t *samples, std::size_t frames)
{
    const auto channels = static_cast<std::size_t>(m_header.info.channels);
    const std::size_t pieceFrames = m_decoded.size() / channels;
    std::size_t done = 0;
    while (done < frames && m_framesRead < m_header.info.frameCount) {
        // Equal counters mean that nothing waits in m_decoded. Asked for 5000 frames of a long PCM
        // sound, the first turn decodes 4096 straight into the caller's memory; the second decodes
        // a piece into m_decoded, hands out 904 and keeps 3192.
        if (m_nextFrame == m_decodedFrames) {
            // Whole pieces go straight to the caller; only a piece that
            // does not fit waits here for the next call.
            const bool fits = frames - done >= pieceFrames;
            const std::size_t count = decodePiece(fits ? samples + done * channels : m_decoded.data());
            if (count == 0)
                break;
            if (fits) {
                m_framesRead += static_cast<std::int64_t>(count);
                done += count;
                continue;
            }
            m_decodedFrames = count;
            m_nextFrame = 0;
        }
        const std::size_t count = std::min(frames - done, m_decodedFrames - m_nextFrame);
        std::memcpy(samples + done * channels, m_decoded.data() + m_nextFrame * channels,
                    count * channels * sizeof(std::int16_t));
        m_nextFrame += count;
        m_framesRead += static_cast<std::int64_t>(count);
        done += count;
    }
    return done;
}

void SoundDecoder::seek(std::int64_t frame)
{
    frame = std::clamp<std::int64_t>(frame, 0, m_header.info.frameCount);
    // Drops the waiting samples, which belong to the old place; the next read() then decodes
    // afresh.
    m_decodedFrames = 0;
    m_nextFrame = 0;
    const bool adpcm = m_header.encoding == SoundEncoding::ImaAdpcm || m_header.encoding == SoundEncoding::MsAdpcm;
    if (!adpcm) {
        m_dataRead = frame * m_header.blockAlign;
        m_framesDecoded = m_framesRead = frame;
        return;
    }
    // Every block but the last holds samplesPerBlock frames, and each one
    // decodes on its own.
    const std::int64_t block = frame / m_header.samplesPerBlock;
    m_dataRead = block * m_header.blockAlign;
    m_framesDecoded = m_framesRead = block * m_header.samplesPerBlock;
    // With 505 frames a block, frame 1200 lies in block 2, which starts at frame 1010, so 190
    // frames are skipped.
    const std::int64_t into = frame - m_framesRead;
    if (into == 0)
        return;
    m_decodedFrames = decodePiece(m_decoded.data());
    m_nextFrame = static_cast<std::size_t>(std::min<std::int64_t>(into, static_cast<std::int64_t>(m_decodedFrames)));
    m_framesRead += static_cast<std::int64_t>(m_nextFrame);
}

std::size_t SoundDecoder::decodePiece(std::int16_t *target)
{
    const int channels = m_header.info.channels;
    const std::int64_t remaining = m_header.info.frameCount - m_framesDecoded;
    std::int64_t frames = 0;
    switch (m_header.encoding) {
    case SoundEncoding::ImaAdpcm:
    case SoundEncoding::MsAdpcm: {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(m_header.blockAlign, m_header.dataSize - m_dataRead));
        const std::size_t got = m_source.readAt(m_header.dataOffset + m_dataRead, m_bytes.data(), size);
        m_dataRead += static_cast<std::int64_t>(got);
        frames = m_header.encoding == SoundEncoding::ImaAdpcm
                     ? decodeImaBlock(m_bytes.data(), got, channels, target)
                     : decodeMsBlock(m_bytes.data(), got, channels, m_header.coefficients, target);
        break;
    }
    case SoundEncoding::Pcm:
    case SoundEncoding::Float: {
        const std::int64_t wanted = std::min<std::int64_t>(remaining, m_decoded.size() / channels);
        const std::size_t got = m_source.readAt(m_header.dataOffset + m_dataRead, m_bytes.data(),
                                                static_cast<std::size_t>(wanted * m_header.blockAlign));
        m_dataRead += static_cast<std::int64_t>(got);
        // The division drops a trailing part of a frame.
        frames = static_cast<std::int64_t>(got) / m_header.blockAlign;
        convertPcm(static_cast<std::size_t>(frames * channels), target);
        break;
    }
    }
    // A last block can decode to more frames than the count has left; the surplus is written to
    // the target but not counted. The target therefore needs room for a full piece, which is why
    // read() passes the caller's memory only when a whole one fits.
    frames = std::min(frames, remaining);
    m_framesDecoded += frames;
    return static_cast<std::size_t>(frames);
}

void SoundDecoder::convertPcm(std::size_t samples, std::int16_t *out) const
{
    const std::uint8_t *in = m_bytes.data();
    const bool isFloat = m_header.encoding == SoundEncoding::Float;
    switch (m_header.bitsPerSample) {
    case 8: // unsigned, silence at 128
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::int16_t>((in[i] - 128) * 256);
        break;
    case 16:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::int16_t>(readUInt16LE(in + 2 * i));
        break;
    case 24:
        for (std::size_t i = 0; i < samples; ++i) {
            const std::uint8_t *s = in + 3 * i;
            // The three bytes go to the top of the word so that the arithmetic shift brings the
            // sign down: FF FF FF becomes -256, then -1.
            const std::int32_t value = static_cast<std::int32_t>(std::uint32_t(s[0]) << 8 | std::uint32_t(s[1]) << 16
                                                                 | std::uint32_t(s[2]) << 24)
                                       >> 8;
            out[i] = narrowed(value, 8);
        }
        break;
    case 32:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = isFloat ? narrowed(std::bit_cast<float>(readUInt32LE(in + 4 * i)))
                             : narrowed(readInt32LE(in + 4 * i), 16);
        break;
    case 64:
        for (std::size_t i = 0; i < samples; ++i) {
            // The low half comes first. The high half is widened before the shift, since shifting
            // a 32-bit value by 32 is undefined.
            const std::uint64_t bits = readUInt32LE(in + 8 * i) | std::uint64_t(readUInt32LE(in + 8 * i + 4)) << 32;
            out[i] = narrowed(std::bit_cast<double>(bits));
        }
        break;
    default: break; // the header allows no other size
    }
}

} // namespace quarn
