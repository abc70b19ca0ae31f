// rez sound as a shell user meets it: the WAV file it writes, read back by
// sox; its refusals; an interrupt that leaves nothing behind.

#include "tests/sound/soundsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
namespace fs = std::filesystem;

namespace {

// Each test starts with a folder that holds the archive and nothing else, so that a listing
// afterwards shows exactly what rez left there.
class RezSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 3001 frames don't fill the last ADPCM block, so a decoder that ignored the sound's real
        // length would give too many.
        runSox(dir, "sox -D -r 22050 -n -c 2 -e ima-adpcm in.wav synth 3001s sine 300-5000 pinknoise");
        original = soxSamples(dir, "in.wav");
        archive = archiveWith(dir, readFile(dir.file("in.wav"))).path;
        archiveBytes = readFile(archive);
        // The source goes last, once sox has decoded it and the archive has been made from it.
        fs::remove(dir.file("in.wav"));
    }

    // The arguments reach the shell unquoted and are split at spaces; names in them are relative
    // to the test's folder.
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
    std::vector<std::int16_t> original; // sox's decoding of the ADPCM sound
    std::string archive;
    std::string archiveBytes;
};

} // namespace

TEST_F(RezSoundTest, WritesPlain16BitPcmThatSoxReads)
{
    ToolRun run = rez("sound sounds.rez sounds/step.WAV");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    // soxi answers in the order of the letters: type, rate, channels, frames, bits, encoding. 3001
    // is the count per channel, hence the 2 * 3001 samples below.
    EXPECT_EQ(runSox(dir, "for o in t r c s b e; do soxi -$o step.wav; done"), "wav\n22050\n2\n3001\n16\nSigned Integer PCM\n");
    const std::vector<std::int16_t> written = soxSamples(dir, "step.wav");
    ASSERT_EQ(written.size(), 2u * 3001);
    // Two decoders may round differently, so a difference of 1 is let pass.
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_LE(std::abs(written[i] - original[i]), 1) << "sample " << i;

    // Without -o the name comes from the entry, with the extension in lower case; with -o only the
    // name may change, not a byte of the content.
    run = rez("sound sounds.rez sounds/step.WAV -o elsewhere.wav");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("elsewhere.wav")), readFile(dir.file("step.wav")));
}

TEST_F(RezSoundTest, RefusalsAndUsageErrors)
{
    // A link to the archive under another name: comparing names would not be enough to keep rez
    // from writing over its own input.
    fs::create_symlink("sounds.rez", dir.file("link.wav"));
    fs::create_directory(dir.file("folder"));
    // Opening a FIFO for writing waits until someone reads it, so rez has to refuse it rather than
    // hang.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Status 1 is a refusal, 64 a wrong command line. The expected text is compared as a prefix,
    // so cases that end in ": " leave the system's own wording open.
    const struct {
        const char *arguments;
        int status;
        const char *err; // its first line
    } cases[] = {
        {"sound sounds.rez readme.TXT", 1,
         "rez: readme.TXT: not a sound rez can decode: it does not begin with a RIFF WAVE header"},
        {"sound sounds.rez nowhere.WAV", 1, "rez: nowhere.WAV: not found in the archive"},
        {"sound sounds.rez sounds/step.WAV -o sounds.rez", 1,
         "rez: sounds.rez: that is the archive itself; give another name with -o"},
        {"sound sounds.rez sounds/step.WAV -o link.wav", 1,
         "rez: link.wav: that is the archive itself; give another name with -o"},
        {"sound sounds.rez sounds/step.WAV -o folder", 1, "rez: folder: Is a directory"},
        {"sound sounds.rez sounds/step.WAV -o fifo", 1, "rez: fifo: Not a regular file"},
        {"sound sounds.rez sounds/step.WAV -o missing/out.wav", 1, "rez: missing/out.wav: "},
        {"sound missing.rez sounds/step.WAV", 1, "rez: missing.rez: "},
        {"sound sounds.rez", 64, "rez: give the archive and the path of one sound"},
        {"sound sounds.rez sounds/step.WAV more", 64, "rez: give the archive and the path of one sound"},
        {"sound -x sounds.rez sounds/step.WAV", 64, "rez: unknown option '-x'"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')).substr(0, std::string(c.err).size()), c.err) << c.arguments;
    }
    EXPECT_EQ(readFile(archive), archiveBytes);
    // No refusal may leave an output file, not even an empty one, and the link and the FIFO must
    // still be what they were.
    EXPECT_EQ(filesUnder(dir.path()),
              (std::vector<std::string>{dir.file("fifo"), dir.file("folder"), dir.file("link.wav"), archive}));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.wav")));
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
}

TEST_F(RezSoundTest, AnInterruptLeavesNoFile)
{
    // 24 MB of IMA ADPCM, 96 MB decoded: rez is still writing when the
    // signal comes as soon as its output file is open.
    using namespace wavbuilder;
    std::string data(24 << 20, '\0');
    // A repeatable mix of byte values, without a random generator.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 2654435761u >> 13);
    // A mono block of 2048 bytes has a 4-byte header with one sample, then two samples a byte: 1 +
    // 2 * 2044 = 4089.
    const Format format{wav::FormatImaAdpcm, 1, 22050, 2048, 4, imaExtra(4089)};
    fs::remove(archive);
    const std::string big = archiveWith(dir, sound(format, data), "big.rez").path;

    // rez is started directly rather than through a shell, so that pid is its own and the signal
    // reaches it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child must not return into the test: if any call fails, or execl() comes back,
        // _exit() ends it without running the parent's cleanup.
        const int err = ::open("/dev/null", O_WRONLY);
        if (::chdir(dir.path().c_str()) == 0 && err >= 0 && ::dup2(err, STDERR_FILENO) >= 0)
            ::execl(REZ_PATH, "rez", "sound", "big.rez", "sounds/step.WAV", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // Its output is open once a file of the folder other than the archive is.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    bool writing = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!writing && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto &fd : fs::directory_iterator(fds, error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            // The archive is left out because rez has it open for reading.
            writing |= target.starts_with(dir.path() + "/") && target != big;
        }
        if (error)
            break; // it has ended
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGINT);
    int status = 0;
    // Waits before checking writing, so that the child is collected even when the test fails.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(writing) << "rez never opened its output";
    // Ending by itself means that rez handled the signal and had the chance to clean up; 130 is
    // 128 + 2, the number of SIGINT.
    ASSERT_TRUE(WIFEXITED(status)) << "rez did not exit by itself";
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{big});
}
