#pragma once

// What the sound tests share: sox as the reference, archives holding one
// sound, whole decodes.

#include "archive/entryrecord.h"
#include "tests/support/testsupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {
class SoundDecoder;
}

namespace quarn::test {

// Runs sox (or soxi) in `dir`; fails the test with sox's message otherwise.
std::string runSox(const TempDir &dir, const std::string &arguments);

// sox's own decoding of a sound to signed 16-bit samples, without dither.
std::vector<std::int16_t> soxSamples(const TempDir &dir, const std::string &wavFile);

// Every sample the decoder gives, read in pieces of `piece` frames.
std::vector<std::int16_t> decodeAll(SoundDecoder &decoder, std::size_t piece = 1000);

// An archive holding `sound` as sounds/step.WAV, after another file so
// that its data does not start at the archive's first data byte.
struct SoundArchive {
    std::string path;
    EntryRecord entry;
    std::shared_ptr<const OpenArchive> opened;
};
SoundArchive archiveWith(const TempDir &dir, const std::string &sound, const std::string &name = "sounds.rez");

// The samples of a 16-bit little-endian buffer.
std::vector<std::int16_t> samplesOf(std::string_view bytes);

} // namespace quarn::test
