// Headers as writers make them and as an attacker would: each either plays
// what is really there or ends with a plain-words error, never a crash, a
// hang or an allocation the bytes do not justify.

#include "platform/endian.h"
#include "sound/sounddecoder.h"
#include "tests/sound/soundsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;
using namespace quarn::wavbuilder;

namespace {

// The fields are tag, channels, rate, block align, bits and extra bytes. The block align of 4 is 2
// channels of 2 bytes, so the ten frames below take 40 bytes.
const Format Stereo16{wav::FormatPcm, 2, 22050, 4, 16, ""};
// Ten stereo frames: 1, -1, 2, -2, ...
const std::string TenFrames = pcm16Data({1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, -9, 10, -10});

// Takes block align and extra bytes as given, without checking that they agree, so that a test can
// build headers that contradict themselves.
Format ima(std::uint16_t channels, std::uint16_t blockAlign, std::string extra)
{
    return {wav::FormatImaAdpcm, channels, 22050, blockAlign, 4, std::move(extra)};
}

Format ms(std::uint16_t channels, std::uint16_t blockAlign, std::string extra)
{
    return {wav::FormatMsAdpcm, channels, 22050, blockAlign, 4, std::move(extra)};
}

// Changes the copy's tag alone. The other fields then describe a different kind of sound, which is
// how 16-bit float and an extensible format without its fields come about.
Format withTag(Format format, std::uint16_t tag)
{
    format.tag = tag;
    return format;
}

// What decoding the whole sound gives: its samples, or the error's message.
struct Outcome {
    // Filled only once the whole sound has decoded; it stays empty if an error comes at a later
    // block.
    std::vector<std::int16_t> samples;
    // When nothing is thrown this reads "(no error)", not an empty string.
    std::string error;
};

// Covers opening and reading alike, so an error in the header and one inside a block both end up
// in the outcome. A sound that decodes must also deliver exactly the frames it announced.
Outcome decodeBytes(const std::string &bytes)
{
    Outcome outcome;
    outcome.error = errorOf([&] {
        SoundDecoder decoder = SoundDecoder::fromBytes(bytes);
        outcome.samples = decodeAll(decoder);
        EXPECT_EQ(outcome.samples.size(), std::size_t(decoder.info().frameCount) * decoder.info().channels);
    });
    return outcome;
}

} // namespace

TEST(WavHeaderTest, HostileHeadersGiveAClearError)
{
    // The format's identifier comes last in an extensible header. Flipping a bit of its final byte
    // changes the family, while its start still names PCM, so a decoder looking only at the start
    // would accept it.
    std::string extensibleTail = formatBody({wav::FormatExtensible, 2, 22050, 4, 16, extensibleExtra(16, 1)});
    extensibleTail.back() ^= 1;
    std::string manyChunks;
    // An empty chunk takes just 8 bytes, so a small file can hold a great many of them. 5000 is
    // past the limit of 4096 that the error names.
    for (int i = 0; i < 5000; ++i)
        manyChunks += chunk("junk", "");

    // Some of the numbers: a mono IMA block of 256 bytes holds 1 + 252 x 2 = 505 frames. A stereo
    // Microsoft block of 512 has a 14-byte header with two frames in it, and 498 bytes of one
    // frame each: 500. The 28 bytes of predictors make 7 pairs of 4 bytes, one short of being able
    // to include number 7, as they count from 0.
    const struct {
        const char *name;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"empty", "", "it does not begin with a RIFF WAVE header"},
        {"a big-endian RIFX file", "RIFX" + le32(4) + "WAVE", "it does not begin with a RIFF WAVE header"},
        {"a RIFF file that is no WAVE", "RIFF" + le32(4) + "AVI ", "it does not begin with a RIFF WAVE header"},
        {"no fmt chunk", riff(chunk("data", TenFrames)), "it has no fmt chunk"},
        {"no data chunk", riff(chunk("fmt ", formatBody(Stereo16))), "it has no data chunk"},
        {"a chunk of 4 GB hides the data",
         riff(chunk("fmt ", formatBody(Stereo16)) + chunkClaiming("LIST", 0xFFFFFFFF, "x") + chunk("data", TenFrames)),
         "it has no data chunk"},
        {"5000 chunks before the format", riff(manyChunks + chunk("fmt ", formatBody(Stereo16)) + chunk("data", TenFrames)),
         "more than 4096 chunks come before its format and data"},
        {"a fmt chunk of 2 bytes", riff(chunk("fmt ", le16(1)) + chunk("data", TenFrames)),
         "its fmt chunk is 2 bytes, too short for a format (16 at least)"},
        {"a fmt chunk of 4 GB", riff(chunkClaiming("fmt ", 0xFFFFFFFF, formatBody(Stereo16))),
         "its fmt chunk claims 4294967295 bytes, but only 16 follow"},
        {"zero channels", sound({wav::FormatPcm, 0, 22050, 0, 16, ""}, TenFrames),
         "it has 0 channels (1 to 8 can be played)"},
        {"nine channels", sound({wav::FormatPcm, 9, 22050, 18, 16, ""}, TenFrames),
         "it has 9 channels (1 to 8 can be played)"},
        {"999 frames a second", sound({wav::FormatPcm, 2, 999, 4, 16, ""}, TenFrames),
         "its rate of 999 frames a second is outside 1,000 to 192,000"},
        {"192,001 frames a second", sound({wav::FormatPcm, 2, 192001, 4, 16, ""}, TenFrames),
         "its rate of 192001 frames a second is outside 1,000 to 192,000"},
        {"a rate of 4 G", sound({wav::FormatPcm, 2, 0xFFFFFFFF, 4, 16, ""}, TenFrames),
         "its rate of 4294967295 frames a second is outside 1,000 to 192,000"},
        {"block align 0", sound({wav::FormatPcm, 2, 22050, 0, 16, ""}, TenFrames),
         "its block align of 0 does not fit 2 channels of 16 bits (4 bytes a frame)"},
        {"12-bit PCM", sound({wav::FormatPcm, 2, 22050, 4, 12, ""}, TenFrames),
         "PCM samples of 12 bits (8, 16, 24 or 32 can be played)"},
        {"16-bit float", sound(withTag(Stereo16, wav::FormatFloat), TenFrames),
         "float samples of 16 bits (32 or 64 can be played)"},
        {"MPEG layer 3", sound(withTag(Stereo16, 0x0055), TenFrames),
         "its samples are in format 0x0055; the program plays PCM, float, IMA ADPCM and Microsoft ADPCM"},
        {"an extensible format without its fields", sound(withTag(Stereo16, wav::FormatExtensible), TenFrames),
         "its extensible fmt chunk is 16 bytes (40 needed)"},
        {"an extensible format holding ADPCM",
         sound({wav::FormatExtensible, 2, 22050, 4, 16, extensibleExtra(16, wav::FormatImaAdpcm)}, TenFrames),
         "its extensible format holds samples of an unknown kind"},
        {"an extensible format of another family", riff(chunk("fmt ", extensibleTail) + chunk("data", TenFrames)),
         "its extensible format holds samples of an unknown kind"},
        {"IMA ADPCM blocks of 0 bytes", sound(ima(1, 0, imaExtra(1)), TenFrames),
         "its IMA ADPCM blocks of 0 bytes cannot hold the 4-byte header of 1 channels"},
        {"IMA ADPCM blocks too short for two headers", sound(ima(2, 6, imaExtra(1)), TenFrames),
         "its IMA ADPCM blocks of 6 bytes cannot hold the 8-byte header of 2 channels"},
        {"IMA ADPCM blocks that split no groups", sound(ima(2, 13, imaExtra(3)), TenFrames),
         "its IMA ADPCM blocks of 13 bytes do not divide evenly among 2 channels"},
        {"IMA ADPCM frames a block that disagree", sound(ima(1, 256, imaExtra(500)), TenFrames),
         "its IMA ADPCM blocks of 256 bytes hold 505 frames, not the 500 its header names"},
        {"3-bit IMA ADPCM", sound({wav::FormatImaAdpcm, 1, 22050, 256, 3, imaExtra(505)}, TenFrames),
         "IMA ADPCM of 3 bits a sample (4 can be played)"},
        {"Microsoft ADPCM blocks too short for the header", sound(ms(1, 6, msExtra(2, {})), TenFrames),
         "its Microsoft ADPCM blocks of 6 bytes cannot hold the 7-byte header of 1 channels"},
        {"Microsoft ADPCM blocks that split no frames", sound(ms(3, 22, msExtra(2, {})), TenFrames),
         "its Microsoft ADPCM blocks of 22 bytes do not divide evenly among 3 channels"},
        {"Microsoft ADPCM frames a block that disagree", sound(ms(2, 512, msExtra(400, msDefaultCoefficients())), TenFrames),
         "its Microsoft ADPCM blocks of 512 bytes hold 500 frames, not the 400 its header names"},
        {"300 predictors", sound(ms(1, 9, le16(4) + le16(6) + le16(300)), TenFrames),
         "its fmt chunk names 300 predictors (256 at most)"},
        {"more predictors named than held", sound(ms(1, 9, le16(4 + 28) + le16(6) + le16(9) + std::string(28, '\0')), TenFrames),
         "its fmt chunk names 9 predictors but holds 7"},
        {"a block naming a predictor the sound lacks",
         sound(ms(1, 9, msExtra(6, msDefaultCoefficients())), "\x07" + le16(16) + le16(0) + le16(0) + le16(0)),
         "a Microsoft ADPCM block names predictor 7 of 7"},
    };
    // The messages are compared whole, so their wording and the numbers in them are part of what
    // is tested.
    for (const auto &c : cases)
        EXPECT_EQ(decodeBytes(c.bytes).error, c.error) << c.name;
}

TEST(WavHeaderTest, OddHeadersPlayWhatIsThere)
{
    // The size field of the RIFF header is the four bytes at offset 4. It claims far more than the
    // file holds, and the chunks are still found.
    std::string riffOf4G = riff(chunk("fmt ", formatBody(Stereo16)) + chunk("data", TenFrames));
    riffOf4G.replace(4, 4, le32(0xFFFFFFFF));
    const std::vector<std::int16_t> ten{1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, -9, 10, -10};
    // What is left when the data is cut to 6 bytes: one frame of 4 bytes, and 2 bytes that make no
    // frame.
    const std::vector<std::int16_t> first{1, -1};

    // Sizes that claim too much are cut to the bytes present: 4000 claimed with 40 there plays ten
    // frames. A chunk of 3 bytes is followed by one pad byte, so the next starts 12 bytes after it
    // began, not 11. The cut IMA block has 3 bytes of its 8-byte header and so gives no frame.
    const struct {
        const char *name;
        std::string bytes;
        std::vector<std::int16_t> samples;
    } cases[] = {
        {"chunks of odd size before the format and the data, each with its pad byte",
         riff(chunk("LIST", "abc") + chunk("fmt ", formatBody(Stereo16)) + chunk("junk", "x") + chunk("data", TenFrames)),
         ten},
        {"the data before the format", riff(chunk("data", TenFrames) + chunk("fmt ", formatBody(Stereo16))), ten},
        {"a RIFF size of 4 GB", riffOf4G, ten},
        {"a data chunk of 4 GB", riff(chunk("fmt ", formatBody(Stereo16)) + chunkClaiming("data", 0xFFFFFFFF, TenFrames)),
         ten},
        {"a data chunk shorter than it says",
         riff(chunk("fmt ", formatBody(Stereo16)) + chunkClaiming("data", 4000, TenFrames)), ten},
        {"half a frame at the end", riff(chunk("fmt ", formatBody(Stereo16)) + chunk("data", TenFrames.substr(0, 6))),
         first},
        {"an empty data chunk", riff(chunk("fmt ", formatBody(Stereo16)) + chunk("data", "")), {}},
        {"a fmt chunk with extra fields of its own",
         riff(chunk("fmt ", formatBody(Stereo16) + le16(4) + "more") + chunk("data", TenFrames)), ten},
        {"a second fmt chunk is ignored",
         riff(chunk("fmt ", formatBody(Stereo16)) + chunk("fmt ", "\x01") + chunk("data", TenFrames)), ten},
        // The fact chunk only lowers a compressed sound's count.
        {"a fact chunk on PCM", riff(chunk("fmt ", formatBody(Stereo16)) + chunk("fact", le32(1)) + chunk("data", TenFrames)),
         ten},
        {"a block of IMA ADPCM cut inside its header", sound(ima(2, 2048, imaExtra(2041)), "\x01\x02\x03"), {}},
    };
    for (const auto &c : cases) {
        const Outcome outcome = decodeBytes(c.bytes);
        // Both are checked, because an empty sound and a refused one have the same samples.
        EXPECT_EQ(outcome.error, "(no error)") << c.name;
        EXPECT_EQ(outcome.samples, c.samples) << c.name;
    }
}

TEST(WavHeaderTest, ASoundIsBoundedByItsEntryAndTheArchive)
{
    TempDir dir;
    // 2000 samples make 1000 stereo frames, or 4000 bytes. Their values count upwards, so a frame
    // that is missing, doubled or out of place shows in the comparison.
    std::vector<std::int16_t> samples(2000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i);
    // A data chunk that claims every byte there could be.
    const std::string bytes =
        riff(chunk("fmt ", formatBody(Stereo16)) + chunkClaiming("data", 0xFFFFFFFF, pcm16Data(samples)));
    const SoundArchive archive = archiveWith(dir, bytes);
    // The entry is 44 bytes of header and 4000 of data. Since the data chunk's own size sets no
    // useful end, the limits below come from the entry and the archive alone.
    ASSERT_EQ(archive.entry.size, static_cast<std::int32_t>(bytes.size()));

    // The entry's own size: all of its 1000 frames, none of the bytes after it.
    SoundDecoder whole = SoundDecoder::fromArchive(*archive.opened, archive.entry);
    EXPECT_EQ(whole.info().frameCount, 1000);
    EXPECT_EQ(decodeAll(whole), samples);

    // A record that ends inside the data: as much as it holds.
    EntryRecord shorter = archive.entry;
    // The header is 12 bytes for RIFF and WAVE, 24 for the fmt chunk and 8 for the data chunk's
    // head. After it come ten frames of 4 bytes and 3 bytes of an eleventh, which are dropped.
    shorter.size = 44 + 40 + 3;
    SoundDecoder cut = SoundDecoder::fromArchive(*archive.opened, shorter);
    EXPECT_EQ(cut.info().frameCount, 10);
    EXPECT_EQ(decodeAll(cut), std::vector<std::int16_t>(samples.begin(), samples.begin() + 20));

    // A record that runs past the archive's end: up to the end.
    EntryRecord longer = archive.entry;
    longer.size = INT32_MAX;
    // Counts from the entry's start to the end of the file. Here the bytes behind the entry do
    // count as samples, because both the record and the data chunk claim them.
    const std::int64_t toTheEnd = std::filesystem::file_size(archive.path) - archive.entry.position;
    EXPECT_EQ(SoundDecoder::fromArchive(*archive.opened, longer).info().frameCount, (toTheEnd - 44) / 4);

    // At position INT32_MAX even a small size goes past what 32 bits hold, so the end has to be
    // worked out in a wider type. The size of 11 is one byte less than the RIFF WAVE header needs.
    const struct {
        const char *name;
        std::int32_t position, size;
        const char *error;
    } refusals[] = {
        {"a negative size", archive.entry.position, -1, "the entry's recorded size is negative (-1)"},
        {"data past the archive's end", INT32_MAX, 100, "the entry's data lies outside the archive"},
        {"data before the archive's start", -5, 100, "the entry's data lies outside the archive"},
        {"an entry too short for a header", archive.entry.position, 11, "it does not begin with a RIFF WAVE header"},
    };
    for (const auto &c : refusals) {
        EntryRecord entry = archive.entry;
        entry.position = c.position;
        entry.size = c.size;
        // isSound answers no for the same records that fromArchive refuses with an error, so a
        // caller can ask it about a damaged entry without catching anything.
        EXPECT_FALSE(isSound(*archive.opened, entry)) << c.name;
        const std::string error = errorOf([&] { SoundDecoder::fromArchive(*archive.opened, entry); });
        // Only the beginning is compared, so a message may go on with details after it.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.name;
    }
}

TEST(WavHeaderTest, SoundsAreKnownByTheirBytesNotTheirTag)
{
    TempDir dir;
    using rezwriter::DirLayout;
    const std::string wave = sound(Stereo16, TenFrames);
    // The tag and the contents disagree on purpose: the only real sound is tagged DAT, and the
    // entries tagged WAV hold another RIFF type, four bytes, or nothing.
    const DirLayout layout{"",
                           {{"tagged", "WAV", "RIFF" + le32(4) + "AVI "}, {"untagged", "DAT", wave},
                            {"short", "WAV", "RIFF"}, {"empty", "WAV", ""}},
                           {}};
    const std::string path = dir.write("tags.rez", rezwriter::buildArchive(layout));
    const auto archive = openArchive(path).archive; // kept: the entries live in it
    const EntryList &entries = archive->tree().root().entries();
    EXPECT_FALSE(isSound(*archive, entries[0]));
    // This has to hold before the file is removed, or the last check would prove nothing.
    EXPECT_TRUE(isSound(*archive, entries[1]));
    EXPECT_FALSE(isSound(*archive, entries[2]));
    EXPECT_FALSE(isSound(*archive, entries[3]));
    // The record in memory stays the same, but its bytes can no longer be read. The answer turns
    // to no, which shows that isSound goes back to the file and takes a failed read as not a
    // sound.
    std::filesystem::remove(path);
    EXPECT_FALSE(isSound(*archive, entries[1]));
}

TEST(WavHeaderTest, EveryCutAndEveryFlippedByteEndsCleanly)
{
    // Small sounds of each kind, two blocks or more, so that a damaged
    // header, a damaged block and every cut length all come up.
    std::string imaBlocks, msBlocks;
    // Two blocks of 40 bytes and half of a third. A stereo block holds 1 + 32 = 33 frames, so the
    // fact count of 40 ends the sound inside the second block.
    for (int i = 0; i < 2 * 40 + 20; ++i)
        imaBlocks += static_cast<char>(i * 37);
    // Two blocks of 30 bytes and 11 bytes of a third, less than its 14-byte header. The first two
    // bytes of a block name the predictors of the two channels; they are set to 5 and 6 because a
    // number above 6 would be refused before any damage was done.
    for (int i = 0; i < 2 * 30 + 11; ++i)
        msBlocks += static_cast<char>(i % 30 < 2 ? i % 30 + 5 : i * 53); // predictors 5 and 6
    // The 24-bit sound also ends in part of a frame: 30 bytes hold three frames of 9 and 3 bytes
    // over.
    const std::string sounds[] = {
        sound(Stereo16, TenFrames),
        sound({wav::FormatExtensible, 1, 8000, 8, 64, extensibleExtra(64, wav::FormatFloat)}, std::string(24, '\x3F')),
        sound({wav::FormatPcm, 3, 8000, 9, 24, ""}, std::string(30, '\x81')),
        riff(chunk("fmt ", formatBody(ima(2, 40, imaExtra(33)))) + chunk("fact", le32(40)) + chunk("data", imaBlocks)),
        sound(ms(2, 30, msExtra(18, msDefaultCoefficients())), msBlocks),
    };
    for (const std::string &valid : sounds) {
        // The undamaged sound must decode first; otherwise the damaged forms might all stop at the
        // same error and test little.
        ASSERT_EQ(decodeBytes(valid).error, "(no error)");
        auto check = [](const std::string &bytes, const std::string &what) {
            const Outcome outcome = decodeBytes(bytes);
            // A refusal and a successful decode both leave text here, so an empty string means an
            // error was thrown without a message.
            ASSERT_FALSE(outcome.error.empty()) << what;
            // 4-bit ADPCM packs the most: two samples a byte, headers aside.
            ASSERT_LE(outcome.samples.size(), 2 * bytes.size()) << what;
        };
        // A flipped byte may change the channels, the block align or a chunk's size, so the limit
        // on samples is tied to the bytes actually given and not to what the header says.
        forEachCutAndFlip(valid, check);
    }
}

TEST(WavHeaderTest, APlainHeaderHoldsUpTo4GiBOfSamples)
{
    // 36 bytes of header follow the RIFF size, so the data may take
    // 0xFFFFFFFF - 36 bytes: 1073741814 stereo frames, and not one more.
    const std::string largest = plainWavHeader(2, 44100, 1073741814);
    ASSERT_EQ(largest.size(), 44u);
    const auto *bytes = reinterpret_cast<const unsigned char *>(largest.data());
    // Offset 4 holds the RIFF size, which counts what follows it, and offset 40 the size of the
    // data chunk; they differ by the 36 header bytes between.
    EXPECT_EQ(readUInt32LE(bytes + 4), 4294967292u);
    EXPECT_EQ(readUInt32LE(bytes + 40), 4294967256u);
    EXPECT_THROW(plainWavHeader(2, 44100, 1073741815), std::length_error);
    // 2^40 frames of 16 bytes are 2^44 bytes, whose low 32 bits are all zero. Cut to 32 bits the
    // size would look like an empty sound, so the check must come before any narrowing.
    EXPECT_THROW(plainWavHeader(8, 192000, std::int64_t(1) << 40), std::length_error);
}
