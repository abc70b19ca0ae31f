// rez picture as a file manager's thumbnailer and a shell user meet it: a
// texture file of its own, --size shrinking by area averaging, the refusals,
// what stands at the output already, and a signal that stops the picture
// part way with nothing left.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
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
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Nine pixels, each of a colour of its own (index i is palette entry i).
//   (90,0,0)   (0,180,0)     (0,0,0)
//   (0,0,0)    (225,225,225) (0,0,45)
//   (0,0,0)    (0,0,0)       (0,0,225)
std::string threeByThree()
{
    std::array<std::uint32_t, 256> palette{};
    const std::uint32_t colours[9] = {0x5A0000, 0x00B400, 0, 0, 0xE1E1E1, 0x00002D, 0, 0, 0x0000E1};
    std::copy(std::begin(colours), std::end(colours), palette.begin());
    return rezwriter::makeDtx(3, 3, palette, "\x00\x01\x02\x03\x04\x05\x06\x07\x08"s);
}

const std::string ThreeByThreeRgb = "\x5A\x00\x00\x00\xB4\x00\x00\x00\x00"
                                    "\x00\x00\x00\xE1\xE1\xE1\x00\x00\x2D"
                                    "\x00\x00\x00\x00\x00\x00\x00\x00\xE1"s;

// A texture of `width` x `height` whose pixels run through all 256 colours.
std::string ramp(int width, int height)
{
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | 0x40;
    std::string indices(static_cast<std::size_t>(width) * height, '\0');
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<char>(i * 2654435761u >> 13);
    return rezwriter::makeDtx(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), palette, indices);
}

class RezPictureTest : public ::testing::Test {
protected:
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    // What a real PNG reader makes of a picture: "W x H" and its RGB bytes.
    std::pair<std::string, std::string> readBack(const std::string &png)
    {
        const ToolRun size = runTool(dir, "identify -format '%w x %h' " + shellQuoted(png));
        const ToolRun rgb = runTool(dir, "convert " + shellQuoted(png) + " -depth 8 rgb:-");
        EXPECT_EQ(rgb.status, 0) << png << ": " << rgb.err;
        return {size.out, rgb.out};
    }

    TempDir dir;
};

// Whether process `pid` holds open a regular file whose path starts with
// `prefix`.
bool holdsFile(pid_t pid, const std::string &prefix)
{
    std::error_code error;
    for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat st {};
        if (fs::read_symlink(fd.path(), error).string().starts_with(prefix) && ::stat(fd.path().c_str(), &st) == 0
            && S_ISREG(st.st_mode))
            return true;
    }
    return false;
}

// Waits until `pid` holds a file starting with `prefix` and stops it there
// (SIGSTOP), so that a signal sent next comes with that file in hand, however
// fast this machine is. False when it ended first or a minute went by.
bool stopHolding(pid_t pid, const std::string &prefix)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (holdsFile(pid, prefix)) {
            ::kill(pid, SIGSTOP);
            int status = 0;
            if (::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status) && holdsFile(pid, prefix))
                return true;
            ::kill(pid, SIGCONT);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

TEST_F(RezPictureTest, ATextureFileBecomesAPictureNamedAfterIt)
{
    fs::create_directories(dir.file("ripped/sky"));
    const std::string texture = threeByThree();
    const struct {
        const char *file;    // in ripped/sky/
        const char *picture; // in the current folder
    } cases[] = {
        {"dusk.DTX", "dusk.png"},
        {"dusk.dtx", "dusk.png"},
        {"two.dots.DTX", "two.dots.png"},
        {"bare", "bare.png"},
        {".DTX", ".DTX.png"}, // a leading dot is no extension's
    };
    for (const auto &c : cases) {
        rezwriter::writeFile(dir.file("ripped/sky/"s + c.file), texture);
        const ToolRun run = rez("picture --texture "s + shellQuoted("ripped/sky/"s + c.file));
        EXPECT_EQ(run.status, 0) << c.file << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.file;
        EXPECT_EQ(readBack(c.picture), std::make_pair("3 x 3"s, ThreeByThreeRgb)) << c.file;
    }

    // -o anywhere on the line, and the options in any order.
    ToolRun run = rez("picture -o out.png --texture ripped/sky/dusk.DTX");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("out.png")), readFile(dir.file("dusk.png")));
    run = rez("picture --texture ripped/sky/dusk.DTX --output=other.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("other.png")), readFile(dir.file("dusk.png")));
}

TEST_F(RezPictureTest, SizeShrinksToFitByAveragingTheAreaEachPixelCovers)
{
    dir.write("nine.DTX", threeByThree());
    dir.write("nine.rez", rezwriter::buildArchive({"", {{"nine", "DTX", threeByThree()}}, {}}));
    // 3 x 3 into 2 x 2: each new pixel covers 1.5 x 1.5 old ones, the corner
    // wholly, the edges' middles by half and the centre by a quarter. New
    // (0,0): red (90 + 225/4) / 2.25 = 65, green (180/2 + 225/4) / 2.25 = 65,
    // blue (225/4) / 2.25 = 25; and so on round the square.
    const std::string shrunk = "\x41\x41\x19\x19\x41\x23"
                               "\x19\x19\x19\x19\x19\x87"s;
    const struct {
        const char *arguments;
        std::pair<std::string, std::string> picture;
    } cases[] = {
        {"--texture nine.DTX --size 2", {"2 x 2", shrunk}},
        {"nine.rez nine.DTX --size 2", {"2 x 2", shrunk}},
        // Never enlarged; a picture that fits exactly stays as it is.
        {"--texture nine.DTX --size 3", {"3 x 3", ThreeByThreeRgb}},
        {"--size 128 --texture nine.DTX", {"3 x 3", ThreeByThreeRgb}},
        {"--size 1 nine.rez nine.DTX", {"1 x 1", "\x23\x2D\x37"s}},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez("picture "s + c.arguments + " -o out.png");
        EXPECT_EQ(run.status, 0) << c.arguments << ": " << run.err;
        EXPECT_EQ(readBack("out.png"), c.picture) << c.arguments;
    }

    // The aspect is kept, whichever side is the longer.
    const struct {
        int width, height, size;
        const char *fits;
    } shapes[] = {{200, 100, 128, "128 x 64"}, {100, 200, 128, "64 x 128"}, {300, 7, 128, "128 x 3"},
                  {513, 513, 256, "256 x 256"}};
    for (const auto &s : shapes) {
        dir.write("shape.DTX", ramp(s.width, s.height));
        const ToolRun run = rez("picture --texture shape.DTX -o shape.png --size " + std::to_string(s.size));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readBack("shape.png").first, s.fits) << s.width << " x " << s.height;
    }
}

TEST_F(RezPictureTest, RefusalsAndUsageErrorsWriteNothing)
{
    std::array<std::uint32_t, 256> palette{};
    dir.write("empty.DTX", rezwriter::makeDtx(0, 0, palette, ""));
    dir.write("note.DTX", "hello");
    dir.write("letter.DTX", std::string(2000, 'x'));
    fs::create_directories(dir.file("folder.DTX"));
    const struct {
        const char *arguments;
        int status;
        const char *err; // how standard error starts
    } cases[] = {
        {"--texture note.DTX", 1, "rez: note.DTX: too short for a DTX texture's header\n"},
        {"--texture letter.DTX", 1, "rez: letter.DTX: The texture's data ends before its pixels do (30840 x 30840"},
        {"--texture empty.DTX --size 64", 1, "rez: empty.DTX: The texture has no pixels (0 x 0)\n"},
        {"--texture missing.DTX", 1, "rez: missing.DTX: No such file or directory\n"},
        {"--texture folder.DTX", 1, "rez: folder.DTX: Is a directory\n"},
        {"--texture note.DTX --size", 64, "rez: option '--size' requires an argument\n"},
        {"--texture", 64, "rez: option '--texture' requires an argument\n"},
        {"--texture ''", 64, "rez: option --texture needs a file, not an empty name\n"},
        {"--texture note.DTX some.rez", 64, "rez: give either --texture FILE or the archive and a path, not both\n"},
        {"--size 8", 64, "rez: give the archive and the path of one texture, or --texture FILE\n"},
        {"--texture note.DTX --frobnicate", 64, "rez: unknown option '--frobnicate'\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez("picture "s + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.arguments << "\n" << run.err;
        if (c.status == 64) {
            EXPECT_EQ(run.err, c.err + "Try 'rez picture --help'.\n"s) << c.arguments;
        }
    }
    for (const char *size : {"0", "big", "-8", "12px", "+8", "99999999999", ""}) {
        const ToolRun run = rez("picture --texture note.DTX --size "s + shellQuoted(size));
        EXPECT_EQ(run.status, 64) << size;
        EXPECT_TRUE(run.err.starts_with("rez: option --size needs a number of pixels, 1 or more, not \""s + size
                                        + "\"\n"))
            << run.err;
    }
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{dir.file("empty.DTX"), dir.file("folder.DTX"),
                                                                dir.file("letter.DTX"), dir.file("note.DTX")}));
}

TEST_F(RezPictureTest, AnEmptyFileHeldOpenIsFilledAndAnythingElseReplaced)
{
    // Tumbler makes the output file empty, holds it open and reads the
    // thumbnail back through that descriptor: replacing the file would hand
    // it nothing. Anything else at the output is replaced, never written
    // through.
    dir.write("nine.DTX", threeByThree());
    const std::string out = dir.file("thumb.png");
    const std::string other = dir.file("other");
    enum Standing { Alone, WithASecondName, AsALink };
    const struct {
        const char *name;
        const char *content;
        Standing standing;
        bool filled; // or replaced
    } cases[] = {
        {"empty file", "", Alone, true},
        {"file with something in it", "old", Alone, false},
        {"empty file with a second name", "", WithASecondName, false},
        {"link to an empty file", "", AsALink, false},
        {"link to a file", "keep me", AsALink, false},
    };
    const auto readHeld = [](int fd) {
        std::string bytes(1 << 16, '\0');
        bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(fd, bytes.data(), bytes.size(), 0))));
        return bytes;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(out);
        fs::remove(other);
        dir.write(c.standing == AsALink ? "other" : "thumb.png", c.content);
        if (c.standing == WithASecondName)
            fs::create_hard_link(out, other);
        if (c.standing == AsALink)
            fs::create_symlink(other, out);
        const int held = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);

        const ToolRun run = rez("picture --texture nine.DTX --size 2 -o thumb.png");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(fs::is_symlink(out));
        EXPECT_EQ(readBack("thumb.png").first, "2 x 2");
        // What the holder reads through its own descriptor.
        EXPECT_EQ(readHeld(held), c.filled ? readFile(out) : c.content);
        ::close(held);
        if (c.standing != Alone) {
            EXPECT_EQ(readFile(other), c.content);
        }
    }
}

TEST_F(RezPictureTest, ASignalStopsThePictureBetweenRowsAndLeavesNothing)
{
    // 16 million pixels: rez is still at it when stopped, in the middle of
    // reading (with --size the picture is held until it is shrunk) or of
    // writing.
    const std::string root = fs::canonical(dir.path()).string();
    fs::create_directories(root + "/in");
    rezwriter::writeFile(root + "/in/big.DTX", ramp(4096, 4096));
    const struct {
        const char *name;
        int signal;
        std::vector<std::string> size;
        const char *holding; // below the folder: what is open when the signal comes
    } cases[] = {
        {"writing, Ctrl+C", SIGINT, {}, "/out/"},
        {"writing, SIGTERM", SIGTERM, {}, "/out/"},
        {"shrinking, hang-up", SIGHUP, {"--size", "256"}, "/in/big.DTX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root + "/out");
        fs::create_directories(root + "/out");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::string> words{REZ_PATH, "picture", "--texture", root + "/in/big.DTX", "-o",
                                           root + "/out/big.png"};
            words.insert(words.end(), c.size.begin(), c.size.end());
            std::vector<char *> argv;
            for (std::string &word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            const int err = ::open((root + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0 && ::dup2(err, STDERR_FILENO) >= 0)
                ::execv(REZ_PATH, argv.data());
            ::_exit(127);
        }
        const bool caught = stopHolding(pid, root + c.holding);
        if (caught) {
            ::kill(pid, c.signal);
            ::kill(pid, SIGCONT);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(caught) << "rez ended before it was caught at work: " << readFile(root + "/stderr");
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130) << readFile(root + "/stderr");
        EXPECT_EQ(readFile(root + "/stderr"), "rez: " + root
                                                  + "/out/big.png: interrupted before the picture was whole; nothing "
                                                    "was written\n");
        EXPECT_TRUE(filesUnder(root + "/out").empty());
    }
}

TEST_F(RezPictureTest, OutputsThatAreNotAFileOfTheirOwn)
{
    dir.write("nine.DTX", threeByThree());
    ASSERT_EQ(rez("picture --texture nine.DTX -o expected.png").status, 0);
    const std::string expected = readFile(dir.file("expected.png"));
    dir.write("one.rez", rezwriter::buildArchive(rezwriter::DirLayout{"", {{"nine", "DTX", threeByThree()}}, {}}));
    const std::string archive = readFile(dir.file("one.rez"));
    fs::create_directories(dir.file("folder"));

    // Standard output, by "-" or by its links: written to, the links kept.
    for (const char *out : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
        const ToolRun run = rez("picture --texture nine.DTX -o "s + out);
        EXPECT_EQ(run.status, 0) << out << ": " << run.err;
        EXPECT_TRUE(run.out == expected) << out;
    }
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));

    // The archive or the texture itself, by any name, and a folder: refused,
    // blamed on the output, nothing changed; a pipe to read from is refused
    // without waiting for a writer.
    fs::create_symlink(dir.file("one.rez"), dir.file("link.png"));
    fs::create_symlink(dir.file("nine.DTX"), dir.file("texture.png"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.DTX").c_str(), 0600), 0);
    const std::string texture = readFile(dir.file("nine.DTX"));
    const struct {
        const char *arguments;
        const char *err;
    } refusals[] = {
        {"one.rez nine.DTX -o one.rez", "rez: one.rez: that is the archive itself; give another name with -o\n"},
        {"one.rez nine.DTX -o link.png", "rez: link.png: that is the archive itself; give another name with -o\n"},
        {"one.rez nine.DTX -o folder", "rez: folder: Is a directory\n"},
        {"--texture nine.DTX -o nine.DTX", "rez: nine.DTX: that is the texture itself; give another name with -o\n"},
        {"--texture nine.DTX -o texture.png",
         "rez: texture.png: that is the texture itself; give another name with -o\n"},
        {"--texture pipe.DTX",
         "rez: pipe.DTX: the texture must be a file that can be read at any position, not a pipe; save it to a "
         "file first\n"},
    };
    for (const auto &c : refusals) {
        const ToolRun run = rez("picture "s + c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
    EXPECT_EQ(readFile(dir.file("one.rez")), archive);
    EXPECT_EQ(readFile(dir.file("nine.DTX")), texture);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.png")));
    EXPECT_TRUE(fs::is_symlink(dir.file("texture.png")));
    EXPECT_FALSE(fs::exists(dir.file("pipe.png")));
}
