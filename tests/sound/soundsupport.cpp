/*
 * Prepares material for the sound tests and turns raw output into vectors they can compare. Shell
 * commands go through runTool, and sox's raw output becomes samples in samplesOf, while decodeAll
 * drains the decoder under test into the same vector type. archiveWith writes an archive and then
 * opens that file, so the entry it hands out comes from what was stored.
 */
#include "tests/sound/soundsupport.h"

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "platform/endian.h"
#include "sound/sounddecoder.h"

#include <gtest/gtest.h>

namespace quarn::test {

std::string runSox(const TempDir &dir, const std::string &arguments)
{
    const ToolRun run = runTool(dir, arguments);
    EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;
    return run.out;
}

std::vector<std::int16_t> soxSamples(const TempDir &dir, const std::string &wavFile)
{
    return samplesOf(runSox(dir, "sox -D " + shellQuoted(wavFile) + " -t s16 -"));
}

std::vector<std::int16_t> decodeAll(SoundDecoder &decoder, std::size_t piece)
{
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> buffer(piece * static_cast<std::size_t>(decoder.info().channels));
    while (const std::size_t frames = decoder.read(buffer.data(), piece))
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(frames * decoder.info().channels));
    return all;
}

SoundArchive archiveWith(const TempDir &dir, const std::string &sound, const std::string &name)
{
    using rezwriter::DirLayout;
    const DirLayout layout{"", {{"readme", "TXT", "hello"}}, {DirLayout{"sounds", {{"step", "WAV", sound}}, {}}}};
    SoundArchive archive{dir.write(name, rezwriter::buildArchive(layout)), {}, {}};
    archive.opened = openArchive(archive.path).archive;
    // The root's first child is the sounds folder; readme.TXT lies in the root itself, so it is
    // not in this list.
    archive.entry = archive.opened->tree().root().child(0)->entries()[0];
    return archive;
}

std::vector<std::int16_t> samplesOf(std::string_view bytes)
{
    // The division rounds down, so an odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(readUInt16LE(reinterpret_cast<const unsigned char *>(bytes.data()) + 2 * i));
    return samples;
}

} // namespace quarn::test
