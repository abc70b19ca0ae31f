/*
 * Reads a RIFF WAVE header into a checked description, and builds the header of a plain 16-bit PCM
 * file. For reading, findChunks walks the chunk list and brings back the format's bytes, the place
 * of the data and the fact count; readWavHeader checks the channels and the rate, then leaves the
 * encoding and the block size to checkSamples or checkAdpcm. The frame count comes last because it
 * divides by the block align that those two have checked. A sound that fails a check ends in a
 * SoundError.
 */
#include "sound/wavheader.h"

#include "platform/endian.h"
#include "sound/soundsource.h"
#include "sound/wavformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace quarn {

namespace {

// Real sounds have a handful of chunks; this many before the format and
// the data is a broken or hostile file, and walking on would only be slow.
constexpr int MaxChunks = 4096;
// The size of a format's extra fields is 16-bit, so no format is longer.
constexpr std::int64_t MaxFormatSize = wav::ExtraOffset + 0xFFFF;

// The id is taken as a reference to an array so that sizeof gives its four bytes and not a
// pointer's size. The ids have no closing zero, so string functions cannot compare them.
bool isId(const unsigned char *bytes, const char (&id)[4])
{
    return std::memcmp(bytes, id, sizeof id) == 0;
}

std::string hexTag(unsigned tag)
{
    // A 16-bit tag takes six characters and the closing zero, as in "0x0055".
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", tag);
    return text;
}

// What one walk over the chunks finds. The offset and size of the data mean something only once
// hasData is set, and findChunks returns only when both flags are.
struct Chunks {
    std::vector<unsigned char> format;
    bool hasFormat = false;
    bool hasData = false;
    std::int64_t dataOffset = 0;
    std::int64_t dataSize = 0;
    std::optional<std::uint32_t> factFrames;
};

// The first fmt and the first data chunk count, in either order, and later ones of the same kind
// are skipped. The walk ends once it has both, so a fact chunk is seen only if it stands before
// the later of the two; of several, the last one seen counts.
Chunks findChunks(SoundSource &source)
{
    unsigned char head[wav::FirstChunkOffset];
    if (source.readAt(0, head, sizeof head) < sizeof head || !hasWavSignature(head, sizeof head))
        throw SoundError("it does not begin with a RIFF WAVE header");

    Chunks found;
    const std::int64_t length = source.length();
    std::int64_t at = wav::FirstChunkOffset;
    // Fewer than eight bytes at the end cannot be a chunk header and are ignored.
    for (int count = 0; at + wav::ChunkHeaderSize <= length && !(found.hasFormat && found.hasData); ++count) {
        if (count == MaxChunks)
            throw SoundError("more than " + std::to_string(MaxChunks) + " chunks come before its format and data");
        unsigned char chunk[wav::ChunkHeaderSize];
        source.readAt(at, chunk, sizeof chunk);
        // Held in 64 bits, so a claimed size of up to 4,294,967,295 neither turns negative nor
        // overflows the sums below.
        const std::int64_t size = readUInt32LE(chunk + wav::ChunkSizeOffset);
        const std::int64_t body = at + wav::ChunkHeaderSize;
        const std::int64_t following = length - body;
        if (isId(chunk, wav::FormatId) && !found.hasFormat) {
            if (size < wav::BaseFormatSize)
                throw SoundError("its fmt chunk is " + std::to_string(size) + " bytes, too short for a format ("
                                 + std::to_string(wav::BaseFormatSize) + " at least)");
            // A format that is cut short is refused, unlike data, because its missing fields could
            // not be made up.
            if (size > following)
                throw SoundError("its fmt chunk claims " + std::to_string(size) + " bytes, but only "
                                 + std::to_string(following) + " follow");
            // Keeps a huge claimed size from becoming a huge allocation: at most 18 + 65,535 =
            // 65,553 bytes are read.
            found.format.resize(static_cast<std::size_t>(std::min(size, MaxFormatSize)));
            source.readAt(body, found.format.data(), found.format.size());
            found.hasFormat = true;
        } else if (isId(chunk, wav::DataId) && !found.hasData) {
            found.dataOffset = body;
            // Data that claims 1,000 bytes with 600 left counts as 600. The step to the next chunk
            // still uses the claimed size, which then ends the walk.
            found.dataSize = std::min(size, following);
            found.hasData = true;
        } else if (isId(chunk, wav::FactId) && size >= 4 && following >= 4) {
            unsigned char frames[4];
            source.readAt(body, frames, sizeof frames);
            found.factFrames = readUInt32LE(frames);
        }
        // A body of 5 bytes at offset 20 is followed by a pad byte, so the next chunk stands at
        // 26.
        at = body + size + (size & 1);
    }
    if (!found.hasFormat)
        throw SoundError("it has no fmt chunk");
    if (!found.hasData)
        throw SoundError("it has no data chunk");
    return found;
}

// Takes only the PCM and float tags: whatever is not PCM is treated as float here, and the
// caller's switch sees to it that nothing else arrives.
void checkSamples(WavHeader &header, unsigned tag, int channels)
{
    const int bits = header.bitsPerSample;
    if (tag == wav::FormatPcm) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            throw SoundError("PCM samples of " + std::to_string(bits) + " bits (8, 16, 24 or 32 can be played)");
        header.encoding = SoundEncoding::Pcm;
        header.info.encoding = std::to_string(bits) + "-bit PCM";
    } else {
        if (bits != 32 && bits != 64)
            throw SoundError("float samples of " + std::to_string(bits) + " bits (32 or 64 can be played)");
        header.encoding = SoundEncoding::Float;
        header.info.encoding = std::to_string(bits) + "-bit float";
    }
    // Six channels of 24 bits make 18 bytes. The block align must match exactly, so 24-bit samples
    // stored in four bytes each are refused. With at least one channel, the match also means that
    // the block align is not 0.
    const int frameBytes = channels * bits / 8;
    if (header.blockAlign != frameBytes)
        throw SoundError("its block align of " + std::to_string(header.blockAlign) + " does not fit "
                         + std::to_string(channels) + " channels of " + std::to_string(bits) + " bits ("
                         + std::to_string(frameBytes) + " bytes a frame)");
}

// Works out the frames of a block from its size and the channel count, and takes the header's own
// number only as a cross-check. Needs a channel count of at least 1, since it takes remainders by
// it.
void checkAdpcm(WavHeader &header, const std::vector<unsigned char> &format, unsigned tag, int channels)
{
    const bool ima = tag == wav::FormatImaAdpcm;
    const std::string name = ima ? "IMA ADPCM" : "Microsoft ADPCM";
    header.encoding = ima ? SoundEncoding::ImaAdpcm : SoundEncoding::MsAdpcm;
    header.info.encoding = name;
    if (header.bitsPerSample != 4)
        throw SoundError(name + " of " + std::to_string(header.bitsPerSample) + " bits a sample (4 can be played)");

    const int block = header.blockAlign;
    // For stereo that is 8 bytes of IMA ADPCM or 14 of Microsoft ADPCM.
    const int headerBytes = (ima ? wav::ImaHeaderBytes : wav::MsHeaderBytes) * channels;
    if (block < headerBytes)
        throw SoundError("its " + name + " blocks of " + std::to_string(block) + " bytes cannot hold the "
                         + std::to_string(headerBytes) + "-byte header of " + std::to_string(channels) + " channels");
    const int rest = block - headerBytes;
    // IMA data comes in 4-byte groups, one for each channel in turn, so stereo needs a multiple of
    // 8 bytes after the header. Microsoft data alternates by nibble, two to a byte, so only the
    // nibble count has to divide.
    if (ima ? rest % (wav::ImaGroupBytes * channels) != 0 : rest * 2 % channels != 0)
        throw SoundError("its " + name + " blocks of " + std::to_string(block) + " bytes do not divide evenly among "
                         + std::to_string(channels) + " channels");
    header.samplesPerBlock = static_cast<int>(ima ? imaBlockFrames(block, channels) : msBlockFrames(block, channels));

    const int extraSize = format.size() >= wav::ExtraOffset ? readUInt16LE(&format[wav::ExtraSizeOffset]) : 0;
    // The extra fields end where the format says or where its bytes run out, whichever comes
    // first. A claimed 32 bytes end at 18 + 32 = 50, but in a format of 40 bytes they end at 40.
    // The reads below test against this end first.
    const auto extraEnd = std::min<std::size_t>(format.size(), std::size_t(wav::ExtraOffset) + extraSize);
    // A format too short to name its frames a block is accepted; one that names them must agree
    // with the block size.
    if (extraEnd >= wav::SamplesPerBlockOffset + 2) {
        const int named = readUInt16LE(&format[wav::SamplesPerBlockOffset]);
        if (named != header.samplesPerBlock)
            throw SoundError("its " + name + " blocks of " + std::to_string(block) + " bytes hold "
                             + std::to_string(header.samplesPerBlock) + " frames, not the " + std::to_string(named)
                             + " its header names");
    }
    if (ima)
        return;
    // A missing count and a count of 0 are treated alike: both take the default pairs.
    const int pairs = extraEnd >= wav::CoefficientCountOffset + 2 ? readUInt16LE(&format[wav::CoefficientCountOffset]) : 0;
    if (pairs == 0) {
        header.coefficients.assign(wav::DefaultCoefficients.begin(), wav::DefaultCoefficients.end());
        return;
    }
    if (pairs > wav::MaxCoefficientPairs)
        throw SoundError("its fmt chunk names " + std::to_string(pairs) + " predictors ("
                         + std::to_string(wav::MaxCoefficientPairs) + " at most)");
    // Counts whole pairs only: extra fields ending at 50 hold (50 - 22) / 4 = 7, and ending at 49
    // they hold 6.
    const std::size_t held = extraEnd >= wav::CoefficientsOffset
                                 ? (extraEnd - wav::CoefficientsOffset) / wav::CoefficientPairSize
                                 : 0;
    if (held < static_cast<std::size_t>(pairs))
        throw SoundError("its fmt chunk names " + std::to_string(pairs) + " predictors but holds "
                         + std::to_string(held));
    for (int i = 0; i < pairs; ++i) {
        const unsigned char *pair = &format[wav::CoefficientsOffset + wav::CoefficientPairSize * i];
        // The cast gives the 16 bits their sign back: 0xFF00 is -256.
        header.coefficients.push_back(
            {static_cast<std::int16_t>(readUInt16LE(pair)), static_cast<std::int16_t>(readUInt16LE(pair + 2))});
    }
}

} // namespace

bool hasWavSignature(const unsigned char *bytes, std::size_t size)
{
    // The size is tested first so that the ids are not read past the end of a short buffer. The
    // four size bytes between them are not looked at.
    return size >= wav::FirstChunkOffset && isId(bytes, wav::RiffId) && isId(bytes + wav::WaveIdOffset, wav::WaveId);
}

WavHeader readWavHeader(SoundSource &source)
{
    const Chunks chunks = findChunks(source);
    const std::vector<unsigned char> &format = chunks.format;
    WavHeader header;
    // These fields lie within the first 16 bytes, which findChunks has made sure are there.
    unsigned tag = readUInt16LE(&format[wav::FormatTagOffset]);
    const int channels = readUInt16LE(&format[wav::ChannelsOffset]);
    const std::uint32_t rate = readUInt32LE(&format[wav::SampleRateOffset]);
    header.blockAlign = readUInt16LE(&format[wav::BlockAlignOffset]);
    header.bitsPerSample = readUInt16LE(&format[wav::BitsOffset]);

    if (tag == wav::FormatExtensible) {
        if (format.size() < wav::ExtensibleFormatSize)
            throw SoundError("its extensible fmt chunk is " + std::to_string(format.size()) + " bytes ("
                             + std::to_string(wav::ExtensibleFormatSize) + " needed)");
        // From here on the real tag stands in for the extensible one, so the switch below treats
        // both forms alike. ADPCM inside an extensible format is refused.
        tag = readUInt16LE(&format[wav::SubFormatOffset]);
        const bool known = std::equal(wav::SubFormatTail.begin(), wav::SubFormatTail.end(),
                                      format.begin() + wav::SubFormatOffset + 2);
        if (!known || (tag != wav::FormatPcm && tag != wav::FormatFloat))
            throw SoundError("its extensible format holds samples of an unknown kind");
    }
    // Must come before the encoding checks. With 0 channels a block align of 0 would pass as
    // fitting, and the frame count would then divide by it.
    if (channels < 1 || channels > MaxSoundChannels)
        throw SoundError("it has " + std::to_string(channels) + " channels (1 to "
                         + std::to_string(MaxSoundChannels) + " can be played)");
    if (rate < MinSampleRate || rate > MaxSampleRate)
        throw SoundError("its rate of " + std::to_string(rate) + " frames a second is outside 1,000 to 192,000");
    header.info.channels = channels;
    header.info.sampleRate = static_cast<int>(rate);

    switch (tag) {
    case wav::FormatPcm:
    case wav::FormatFloat: checkSamples(header, tag, channels); break;
    case wav::FormatImaAdpcm:
    case wav::FormatMsAdpcm: checkAdpcm(header, format, tag, channels); break;
    default:
        throw SoundError("its samples are in format " + hexTag(tag)
                         + "; the program plays PCM, float, IMA ADPCM and Microsoft ADPCM");
    }

    header.dataOffset = chunks.dataOffset;
    header.dataSize = chunks.dataSize;
    const std::int64_t wholeBlocks = header.dataSize / header.blockAlign;
    const std::int64_t rest = header.dataSize % header.blockAlign;
    switch (header.encoding) {
    case SoundEncoding::Pcm:
    // A partial frame at the end is dropped: 10 bytes of 4-byte frames are 2 frames.
    case SoundEncoding::Float: header.info.frameCount = wholeBlocks; break;
    case SoundEncoding::ImaAdpcm:
    case SoundEncoding::MsAdpcm: {
        const bool ima = header.encoding == SoundEncoding::ImaAdpcm;
        // A last block cut short still counts for the frames its remaining bytes can give.
        header.info.frameCount = wholeBlocks * header.samplesPerBlock
                                 + (ima ? imaBlockFrames(rest, channels) : msBlockFrames(rest, channels));
        // The last block is padded to its full size; the fact chunk says
        // where the sound really ends.
        if (chunks.factFrames && *chunks.factFrames > 0)
            header.info.frameCount = std::min<std::int64_t>(header.info.frameCount, *chunks.factFrames);
        break;
    }
    }
    return header;
}

std::string plainWavHeader(int channels, int sampleRate, std::int64_t frames)
{
    const std::int64_t frameBytes = 2 * std::int64_t(channels);
    const std::int64_t dataBytes = frames * frameBytes;
    constexpr std::int64_t MaxRiffBody = 0xFFFFFFFF;
    // The RIFF size counts what follows its own field, that is the data and 36 bytes of header, so
    // the data may take at most 4,294,967,259 bytes. A negative frame count is refused in the same
    // way.
    if (frames < 0 || dataBytes > MaxRiffBody - (wav::PlainHeaderSize - wav::ChunkHeaderSize))
        throw std::length_error("decoded, it would take " + std::to_string(dataBytes)
                                + " bytes, more than a WAV file can hold");
    std::string header(wav::PlainHeaderSize, '\0');
    // The three helpers below write at this pointer and move it on, so the order of the calls is
    // the layout of the header. Their sizes must add up to the 44 bytes set aside.
    char *out = header.data();
    auto id = [&out](const char(&text)[4]) {
        std::memcpy(out, text, 4);
        out += 4;
    };
    auto u32 = [&out](std::int64_t value) {
        writeUInt32LE(out, static_cast<std::uint32_t>(value));
        out += 4;
    };
    auto u16 = [&out](std::int64_t value) {
        writeUInt16LE(out, static_cast<std::uint16_t>(value));
        out += 2;
    };
    id(wav::RiffId);
    // 100 stereo frames are 400 bytes of data, which makes 436 here.
    u32(wav::PlainHeaderSize - wav::ChunkHeaderSize + dataBytes);
    id(wav::WaveId);
    id(wav::FormatId);
    u32(wav::BaseFormatSize);
    u16(wav::FormatPcm);
    u16(channels);
    u32(sampleRate);
    // Bytes a second: 44,100 stereo frames take 176,400.
    u32(sampleRate * frameBytes);
    u16(frameBytes);
    u16(16);
    id(wav::DataId);
    // Always even, since a frame is two bytes a channel, so the data needs no pad byte after it.
    u32(dataBytes);
    return header;
}

} // namespace quarn
