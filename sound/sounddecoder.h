#pragma once

#include "sound/soundinfo.h"
#include "sound/soundsource.h"
#include "sound/wavheader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

class OpenArchive;
struct EntryRecord;

// Whether an entry's data begins with a RIFF WAVE header; reads its first
// twelve bytes. Whatever stands in the way (an entry outside the archive,
// an archive that cannot be read) makes it false. For menus: whether the
// sound can be decoded shows only when a SoundDecoder is made.
bool isSound(const OpenArchive &archive, const EntryRecord &entry) noexcept;

// A RIFF WAVE sound decoded a piece at a time into interleaved signed
// 16-bit samples, so that the first samples come at once and memory stays
// bounded whatever the sound's length. The header is read and checked when
// the decoder is made; the data is read as it is decoded.
class SoundDecoder {
public:
    // Each throws SoundError for a sound the program cannot play, IoError
    // when the file cannot be read.
    static SoundDecoder fromArchive(const OpenArchive &archive, const EntryRecord &entry);
    static SoundDecoder fromFile(const std::string &path);
    static SoundDecoder fromBytes(std::string bytes);

    const SoundInfo &info() const { return m_header.info; }
    std::int64_t framesRead() const { return m_framesRead; }
    bool atEnd() const { return m_framesRead == m_header.info.frameCount; }

    // Decodes up to `frames` frames into `samples` (room for frames x
    // channels) and returns how many; fewer only at the end, where it returns
    // 0. All reads together give exactly info().frameCount frames. Throws
    // IoError when the file shrinks meanwhile, SoundError for a Microsoft
    // ADPCM block that names a predictor the sound does not have.
    std::size_t read(std::int16_t *samples, std::size_t frames);

    // Goes on from frame `frame` (held within 0 .. the frame count): the
    // next read gives what a read from the start would give from there. PCM
    // moves to its bytes; ADPCM decodes the block that holds the frame and
    // drops what comes before it there, so a seek costs one block whatever
    // the sound's length. Throws what read() throws.
    void seek(std::int64_t frame);

private:
    explicit SoundDecoder(SoundSource source);
    // Decodes the next block, or piece of PCM, into `target` (room for a
    // piece); returns its frames, at most those left of the frame count.
    std::size_t decodePiece(std::int16_t *target);
    void convertPcm(std::size_t samples, std::int16_t *out) const;

    SoundSource m_source;
    WavHeader m_header;
    std::vector<std::uint8_t> m_bytes;   // undecoded: a block, or a piece of PCM
    std::vector<std::int16_t> m_decoded; // a piece decoded, for a caller with less room
    std::size_t m_decodedFrames = 0;
    std::size_t m_nextFrame = 0;    // of m_decoded, the next to hand out
    std::int64_t m_dataRead = 0;    // bytes of the data chunk
    std::int64_t m_framesRead = 0;  // handed out
    std::int64_t m_framesDecoded = 0;
};

} // namespace quarn
