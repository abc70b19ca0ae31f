#pragma once

// The facts of a RIFF WAVE sound as this program reads it. Offsets count
// from the first byte of the sound (the entry's data) or of a chunk's body,
// as named; numbers are little-endian.

#include <array>
#include <cstdint>

namespace quarn::wav {

// "RIFF", the size of what follows (often wrong, never needed), "WAVE",
// then chunks to the end.
inline constexpr char RiffId[4] = {'R', 'I', 'F', 'F'};
inline constexpr char WaveId[4] = {'W', 'A', 'V', 'E'};
inline constexpr std::int64_t WaveIdOffset = 8;
inline constexpr std::int64_t FirstChunkOffset = 12;

// A chunk: four id bytes, the size of its body as unsigned 32-bit, the body,
// and one pad byte after a body of odd size.
inline constexpr std::int64_t ChunkHeaderSize = 8;
inline constexpr std::int64_t ChunkSizeOffset = 4;
inline constexpr char FormatId[4] = {'f', 'm', 't', ' '};
inline constexpr char DataId[4] = {'d', 'a', 't', 'a'};
// The frame count of a compressed sound, unsigned 32-bit at the body's start.
inline constexpr char FactId[4] = {'f', 'a', 'c', 't'};

// The fmt chunk's body: the fields every format has...
inline constexpr int FormatTagOffset = 0;
inline constexpr int ChannelsOffset = 2;
inline constexpr int SampleRateOffset = 4;
inline constexpr int BlockAlignOffset = 12; // bytes a frame, or an ADPCM block
inline constexpr int BitsOffset = 14;
inline constexpr int BaseFormatSize = 16;
// ...then the size of the extra fields that follow, and those fields.
inline constexpr int ExtraSizeOffset = 16;
inline constexpr int ExtraOffset = 18;

// Extra fields of both ADPCM formats: frames a block.
inline constexpr int SamplesPerBlockOffset = 18;
// Microsoft ADPCM: a count of predictor coefficient pairs, then the pairs
// (two signed 16-bit numbers each).
inline constexpr int CoefficientCountOffset = 20;
inline constexpr int CoefficientsOffset = 22;
inline constexpr int CoefficientPairSize = 4;
// The predictor index in a block is one byte, so no more pairs can be used.
inline constexpr int MaxCoefficientPairs = 256;
// The pairs a Microsoft ADPCM sound without a table of its own uses.
inline constexpr std::array<std::array<std::int16_t, 2>, 7> DefaultCoefficients{
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

// WAVE_FORMAT_EXTENSIBLE: valid bits, a channel mask, then a 16-byte
// sub-format whose first two bytes are the real format tag and whose other
// fourteen are always these.
inline constexpr int SubFormatOffset = 24;
inline constexpr int ExtensibleFormatSize = 40;
inline constexpr std::array<std::uint8_t, 14> SubFormatTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

enum FormatTag : std::uint16_t {
    FormatPcm = 0x0001,
    FormatMsAdpcm = 0x0002,
    FormatFloat = 0x0003,
    FormatImaAdpcm = 0x0011,
    FormatExtensible = 0xFFFE,
};

// An IMA ADPCM block: for each channel a 4-byte header (the first sample,
// signed 16-bit; the step index; a reserved byte), then groups of 4 bytes,
// one group per channel in turn, each holding 8 samples of its channel as
// nibbles, the low nibble first.
inline constexpr int ImaHeaderBytes = 4;
inline constexpr int ImaGroupBytes = 4;
inline constexpr int ImaGroupSamples = 8;

// A Microsoft ADPCM block: the predictor index of each channel (one byte
// each), then each channel's delta, then each one's newer sample, then each
// one's older sample (signed 16-bit), all in channel order. The older
// sample comes out first, then the newer; then come nibbles, the high one
// of a byte first, one per channel in turn.
inline constexpr int MsHeaderBytes = 7;

// A plain 16-bit PCM file as written here: RIFF header, a 16-byte fmt chunk
// and the data chunk's header.
inline constexpr int PlainHeaderSize = 44;

} // namespace quarn::wav
