// rez mount on real FUSE mounts: the tree and bytes against what rez extract
// writes, attributes, pictures (rendered once per texture, beside a mount that
// goes on answering, kept out of its memory), an archive that ends early or
// changes while mounted, refusals, and a foreground mount ended by a signal.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
using namespace std::string_literals;
using rezwriter::DirLayout;
using rezwriter::FileLayout;
namespace fs = std::filesystem;

// POSIX leaves it to the program to declare this. It stands outside the unnamed namespace, where
// it would name a variable of this file instead of the C library's.
extern char **environ;

namespace {

// Waits for `done`, looking every few milliseconds, for at most ten seconds.
bool waitFor(const std::function<bool()> &done)
{
    // A steady clock, so that setting the system's time neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tried before the clock, so one that already holds costs no sleep. It is not
    // called again once it has held, which lets callers pass a condition with an effect, such as a
    // waitpid that reaps a child.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Looks in the kernel's mount table and not at the path itself, so the answer does not depend on
// the mounted program replying. `path` has to be spelled as the table spells it: absolute, without
// a slash at the end.
bool isMounted(const std::string &path)
{
    // The fifth field of each line is the mount point.
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::size_t from = 0;
        // Each round steps past one blank. In "41 29 0:38 / /tmp/mnt0 ro" four rounds pass "41",
        // "29", "0:38" and "/", and leave `from` at "/tmp/mnt0".
        for (int field = 0; field < 4; ++field)
            from = line.find(' ', from) + 1;
        // The whole field is compared, so "/tmp/mnt1" is not taken for "/tmp/mnt10".
        if (line.compare(from, line.find(' ', from) - from, path) == 0)
            return true;
    }
    return false;
}

// What reading a file to its end gives: the bytes, and the errno value of
// the read that failed (0 when none did).
struct ReadOutcome {
    std::string bytes;
    int error = 0;
};

// A failed open is reported like a failed read, as no bytes and an errno value, so a test can
// expect EIO without caring which of the two calls gave it. Bytes read before a failure are kept.
ReadOutcome readThrough(const std::string &path)
{
    ReadOutcome outcome;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return {{}, errno};
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0)
            outcome.error = errno;
        if (n <= 0)
            break;
        outcome.bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return outcome;
}

// Every path below `root`, relative to it.
std::vector<std::string> relativePaths(const std::string &root)
{
    // The 1 skips the slash after the root, so `root` must not end in one itself.
    std::vector<std::string> paths;
    for (const std::string &path : filesUnder(root))
        paths.push_back(path.substr(root.size() + 1));
    return paths;
}

std::array<std::uint32_t, 256> twoColours()
{
    // Colours are packed as 0xRRGGBB: index 1 becomes the bytes FF 80 00 and index 2 the bytes 00
    // 40 C0, which the picture tests expect in their pixels. The other indices stay 0.
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFF8000;
    palette[2] = 0x0040C0;
    return palette;
}

// A texture that hardly compresses, so that its picture is about as large as
// its pixels: the worst case for whatever holds pictures.
std::string noiseTexture(std::uint16_t width, std::uint16_t height)
{
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x010305;
    // Widened before multiplying: two 16-bit sides would otherwise be multiplied as int, which
    // 65535 by 65535 overflows.
    std::string indices(std::size_t(width) * height, '\0');
    // A fixed seed gives the same pixels on every run. The arithmetic is unsigned and wraps at 32
    // bits, and the top byte is taken because the low bits of such a sequence repeat after a few
    // steps. The first step gives 0x41C67EA6, so the first index is 0x41.
    std::uint32_t seed = 1;
    for (char &index : indices) {
        seed = seed * 1103515245 + 12345;
        index = static_cast<char>(seed >> 24);
    }
    return rezwriter::makeDtx(width, height, palette, indices);
}

// An archive of "plain.DAT" and of textures named "NAME.DTX" that all start
// at one texture's bytes, each `longer` bytes longer than the texture: the
// same length is the same bytes, another length a texture of its own with
// the same pixels.
struct TextureName {
    std::string name;
    int longer;
};
std::string texturesArchive(const std::string &texture, const std::vector<TextureName> &names)
{
    rezwriter::RezImage image;
    const auto plain = static_cast<std::int32_t>(image.appendBytes("plain bytes"));
    // The texture is stored once and followed by as many zero bytes as the longest entry needs, so
    // each entry ends inside the data. With `longer` running from 0 to 19, one copy and 19 zeros
    // serve twenty entries that overlap.
    int longest = 0;
    for (const TextureName &name : names)
        longest = std::max(longest, name.longer);
    const auto data = static_cast<std::int32_t>(image.appendBytes(texture + std::string(longest, '\0')));
    // The directory starts where the data ends, so this is taken before the first entry is
    // appended, and its length is worked out only after the last one.
    const std::int32_t directory = image.size();
    image.appendFileEntry(plain, 11, rezwriter::tagBytes("DAT"), "plain");
    for (const TextureName &name : names)
        image.appendFileEntry(data, static_cast<std::int32_t>(texture.size()) + name.longer, rezwriter::tagBytes("DTX"),
                              name.name);
    image.setRoot(directory, image.size() - directory);
    return image.bytes();
}

// The processor time a process has used, all its threads together, in clock ticks.
long processorTicks(pid_t pid)
{
    // Needs a process that still has its folder in /proc: one that is running, or has ended but
    // not been waited for.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // After the name in parentheses: the state (field 3) ... user (14) and system time (15).
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    // The text was cut after the last ")" because a process name may itself hold blanks and
    // parentheses, which would shift fields counted from the start of the line. Counting therefore
    // begins at 3, the state.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            user = std::stol(field);
        if (number == 15)
            system = std::stol(field);
    }
    return user + system;
}

// A figure in kilobytes from a process's status: "VmRSS", "VmHWM".
long statusKilobytes(pid_t pid, const std::string &name)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    // The colon is part of the match, so a name that only begins another does not match it. The
    // conversion skips the blanks after the colon and stops at the unit. Without such a line the
    // result is -1.
    for (std::string line; std::getline(file, line);)
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
    return -1;
}

// Gives each test a temporary folder, which is also where its commands run, and keeps account of
// what must be undone. A mount point is recorded before anything is mounted on it and a foreground
// process as soon as it is spawned, so TearDown finds both even when an assertion has ended the
// test early.
class MountTest : public ::testing::Test {
protected:
    // A skip here keeps the test's body from running; TearDown then finds both of its lists empty.
    void SetUp() override
    {
        if (::access("/dev/fuse", F_OK) != 0)
            GTEST_SKIP() << "/dev/fuse is missing: nothing can be mounted here, so rez mount is not tried";
    }

    // Unmounts first and waits second, because the foreground processes end only once their mounts
    // are gone. A point the test has already unmounted makes fusermount3 fail, which is ignored.
    // In the wait, waitpid gives 0 while the process runs; its id, or -1 when the test has already
    // reaped it, ends the wait.
    void TearDown() override
    {
        // Lazily, so that nothing a failed test left open keeps a mount behind.
        for (const std::string &point : m_mountPoints)
            runTool(dir, "fusermount3 -u -z " + shellQuoted(point) + " 2>/dev/null");
        // Unmounted, a foreground mount ends by itself.
        for (const pid_t pid : m_foreground)
            waitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    }

    // The arguments go to the shell as they are, so that it splits them into words; callers quote
    // whatever path might hold a blank. Relative names are looked up in the test's folder.
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    // A fresh empty folder of this test's own, unmounted at the end whatever happens.
    std::string mountPoint()
    {
        // Numbered by the points made so far: mnt0, mnt1 and so on, so a test that mounts several
        // times never gets the same folder twice.
        const std::string point = dir.file("mnt" + std::to_string(m_mountPoints.size()));
        fs::create_directory(point);
        m_mountPoints.push_back(point);
        return point;
    }

    // Mounts `archive` in the background; returns the mount point.
    std::string mount(const std::string &archive, const std::string &options = "")
    {
        const std::string point = mountPoint();
        // The command comes back once the mount stands, so the table is checked below without
        // waiting. Its outcome stays in `last` for tests that look at the messages. The checks are
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        last = rez("mount " + options + " " + shellQuoted(archive) + " " + shellQuoted(point));
        EXPECT_EQ(last.status, 0) << last.err;
        EXPECT_TRUE(isMounted(point));
        return point;
    }

    // Mounts `archive` on `point` in the foreground, as from a terminal,
    // standard error into foreground.err; returns rez's process id once
    // mounted, or 0.
    pid_t mountInForeground(const std::string &archive, const std::string &point,
                            const std::vector<std::string> &options = {})
    {
        // Truncating foreground.err at each start leaves only the latest run's messages in it,
        // which a test that starts several mounts one after another relies on.
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, dir.file("foreground.err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // None of the signals that end it ignored.
        posix_spawnattr_t attributes;
        // Ignored and blocked signals are inherited across exec, so a test run under nohup, say,
        // would hand on an ignored SIGHUP. The three signals are set back to their defaults and
        // the mask is emptied; both take effect only through the flags set below. One set serves
        // twice, filled for the first call and emptied for the second.
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&signals, s);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::vector<std::string> words{REZ_PATH, "mount", "-f"};
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), {archive, point});
        // These pointers lead into the strings of `words`, so that list must be complete before
        // they are taken and must outlive the spawn: adding a word later could move the strings.
        // The null pointer marks the end of the list.
        std::vector<char *> arguments;
        for (std::string &word : words)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        pid_t pid = 0;
        // Gives an error number as its result instead of setting errno, so anything but 0 means
        // that there is no child.
        const int spawned = posix_spawn(&pid, REZ_PATH, &files, &attributes, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            return 0;
        // Recorded before the wait, so that a process whose mount never appears is still waited
        // for in TearDown. Such a process gives 0 as well, and callers must check for that before
        // using the id.
        m_foreground.push_back(pid);
        return waitFor([&] { return isMounted(point); }) ? pid : 0;
    }

    TempDir dir;
    // The latest run of mount(); a foreground mount leaves it alone.
    ToolRun last{};

private:
    std::vector<std::string> m_mountPoints;
    std::vector<pid_t> m_foreground;
};

// An archive of every kind of name and place a rip meets.
DirLayout mixedLayout()
{
    DirLayout many{"many", {}, {}};
    // Each file holds seven times its number, so an entry mixed up with its neighbour shows in the
    // bytes: file 2999 holds "20993".
    for (int i = 0; i < 3000; ++i)
        many.files.push_back({"a file with a longer name " + std::to_string(i), "DAT", std::to_string(i * 7)});
    // Three things cannot be shown: the second twin.DAT, a:b.DAT and the folder "..". The "odd"
    // entry is no file and is reported apart from them. What remains is 4 files at the root, 2
    // under textures, 1 in sounds, 1 below a/b/c and 3000 in many: 3008 files. Folders with no
    // file anywhere below them do not appear.
    return DirLayout{"",
                     {{"readme", "", "hello"},
                      {"caf\xE9", "TXT", "coffee"},
                      {"empty", "DAT", ""},
                      {"twin", "DAT", "first"},
                      {"twin", "DAT", "second"},
                      {"a:b", "DAT", "refused"},
                      {"odd", "", "", 5}},
                     {DirLayout{"textures",
                                {{"sky", "DTX", std::string(70000, 's')}},
                                {DirLayout{"walls", {{"brick01", "DTX", "brick"}}, {}}}},
                      DirLayout{"sounds", {{"door", "WAV", "door bytes"}}, {}},
                      DirLayout{"..", {{"escape", "DAT", "x"}}, {}},
                      DirLayout{"nothing here", {}, {DirLayout{"nor here", {}, {}}}},
                      DirLayout{"a", {}, {DirLayout{"b", {}, {DirLayout{"c", {{"deep", "DAT", "down"}}, {}}}}}},
                      many}};
}

} // namespace

TEST_F(MountTest, ShowsWhatExtractWritesByteForByte)
{
    dir.write("quarn.rez", rezwriter::buildArchive(mixedLayout()));
    const std::string mounted = mount("quarn.rez");
    EXPECT_EQ(last.err, "rez: quarn.rez: 3 files or directories are left out; rez mount -f tells which and why\n");
    // Extracting ends with status 1 because of the entries left out, whereas mounting the same
    // archive succeeded with 0.
    ASSERT_EQ(rez("extract -q -C out quarn.rez").status, 1); // the same three are told there

    const std::vector<std::string> paths = relativePaths(mounted);
    EXPECT_EQ(paths, relativePaths(dir.file("out")));
    // Folders were already compared through the list of paths, so only file contents are left.
    // ASSERT stops at the first difference instead of reporting thousands.
    for (const std::string &path : paths) {
        if (fs::is_regular_file(dir.file("out/" + path))) {
            ASSERT_EQ(readFile(mounted + "/" + path), readFile(dir.file("out/" + path))) << path;
        }
    }

    // Pinned, not only alike: the first twin, UTF-8 names, no empty folders.
    EXPECT_EQ(readFile(mounted + "/twin.DAT"), "first");
    EXPECT_EQ(readFile(mounted + "/caf\xC3\xA9.TXT"), "coffee");
    EXPECT_EQ(readFile(mounted + "/many/a file with a longer name 2999.DAT"), "20993");
    EXPECT_EQ(runTool(dir, "find " + shellQuoted(mounted) + " -type f | wc -l").out, "3008\n");
    // The eight are the mount's root, textures, textures/walls, sounds, many, a, a/b and a/b/c.
    EXPECT_EQ(runTool(dir, "find " + shellQuoted(mounted) + " -type d | wc -l").out, "8\n");
    EXPECT_FALSE(fs::exists(mounted + "/nothing here"));
    EXPECT_FALSE(fs::exists(mounted + "/many/a file with a longer name 3000.DAT"));
}

TEST_F(MountTest, FoldersAndFilesOfTheUserWithTheArchivesTimeOnAReadOnlyMount)
{
    const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(mixedLayout()));
    const timespec times[2] = {{981173106, 0}, {981173106, 0}}; // 2001-02-03 04:05:06 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, archive.c_str(), times, 0), 0);
    const std::string mounted = mount("quarn.rez");

    // The modes of any folder tree, so that a copy is the user's to edit.
    const std::string owner = std::to_string(::getuid()) + " " + std::to_string(::getgid());
    // The C locale fixes the sorting to byte order, `-n` gives owners as numbers to match the
    // string above, and `tail` drops the line with the total.
    const ToolRun listing = runTool(dir, "LC_ALL=C ls -ln --time-style=+%s " + shellQuoted(mounted) + " | tail -n +2");
    // A folder's link count is 2 and one more for each folder directly in it: "a" and "textures"
    // hold one and show 3, while "many" shows 2 in spite of its 3000 files.
    EXPECT_EQ(listing.out, "drwxr-xr-x 3 " + owner + " 0 981173106 a\n"
                           "-rw-r--r-- 1 " + owner + " 6 981173106 caf\xC3\xA9.TXT\n"
                           "-rw-r--r-- 1 " + owner + " 0 981173106 empty.DAT\n"
                           "drwxr-xr-x 2 " + owner + " 0 981173106 many\n"
                           "-rw-r--r-- 1 " + owner + " 5 981173106 readme.\n"
                           "drwxr-xr-x 2 " + owner + " 0 981173106 sounds\n"
                           "drwxr-xr-x 3 " + owner + " 0 981173106 textures\n"
                           "-rw-r--r-- 1 " + owner + " 5 981173106 twin.DAT\n")
        << listing.err;
    // The root's links: its entry above, its own ".", and the ".." of its four folders.
    EXPECT_EQ(runTool(dir, "stat -c '%A %h' " + shellQuoted(mounted)).out, "drwxr-xr-x 6\n");
    // Blocks are counted in units of 512 bytes and rounded up: 136 of them hold 69632 bytes, so
    // 70000 need 137.
    EXPECT_EQ(runTool(dir, "stat -c '%s %b' " + shellQuoted(mounted + "/textures/sky.DTX")).out, "70000 137\n");

    // Whatever the modes say, nothing in the mount can be changed.
    const std::string file = shellQuoted(mounted + "/readme.");
    const char *const writes[] = {"touch {}/new", "mkdir {}/new", "printf x >> {}/readme.", "printf x > {}/readme.",
                                  "truncate -s 0 {}/readme.", "chmod 600 {}/readme.", "rm {}/readme.",
                                  "mv {}/readme. {}/moved"};
    for (std::string command : writes) {
        // Replaces each "{}" in turn, for "mv" has two. The loop ends only because the mount
        // point's path holds no "{}" itself.
        for (std::size_t at; (at = command.find("{}")) != std::string::npos;)
            command.replace(at, 2, shellQuoted(mounted));
        // The C locale keeps the system's error text in English, which the check below searches
        // for.
        const ToolRun write = runTool(dir, "export LC_ALL=C; (" + command + ")");
        EXPECT_NE(write.status, 0) << command;
        EXPECT_NE(write.err.find("Read-only file system"), std::string::npos) << command << "\n" << write.err;
    }
    // The same refusal without a shell between: an open for writing fails at once, before a byte
    // could be written.
    const int fd = ::open((mounted + "/readme.").c_str(), O_RDWR);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(readFile(mounted + "/readme."), "hello");
    EXPECT_FALSE(fs::exists(mounted + "/new"));

    // A copy with cp is a plain file of the user's, which they can change.
    const ToolRun copy = runTool(dir, "umask 022 && cp " + file + " copy && printf ' there' >> copy && stat -c %A copy");
    // The umask in the command makes the copy's mode independent of whoever runs the tests: 0644
    // for the file, and 0755 for the folder copied below.
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.out, "-rw-r--r--\n");
    EXPECT_EQ(readFile(dir.file("copy")), "hello there");
    const ToolRun tree = runTool(dir, "umask 022 && cp -r " + shellQuoted(mounted + "/textures") +
                                          " copied && printf x >> copied/walls/brick01.DTX && stat -c %A copied/walls");
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out, "drwxr-xr-x\n");
    EXPECT_EQ(readFile(dir.file("copied/walls/brick01.DTX")), "brickx");
}

TEST_F(MountTest, TexturesShowAsPicturesBesideThem)
{
    // Two pixels side by side, index 1 and then index 2. The "clash" pair below gives the archive
    // a clash.png of its own as well as a texture whose picture would take that name, and
    // "nothing" has no pixels to draw.
    const std::string sky = rezwriter::makeDtx(2, 1, twoColours(), "\x01\x02");
    const DirLayout layout{"",
                           {{"sky", "DTX", sky},
                            {"clash", "png", "the archive's own clash.png"},
                            {"clash", "DTX", sky},
                            {"nothing", "DTX", rezwriter::makeDtx(0, 0, twoColours(), "")},
                            {"note", "TXT", "not a texture"}},
                           {DirLayout{"walls", {{"brick", "DTX", rezwriter::makeDtx(1, 2, twoColours(), "\x02\x01")}}, {}}}};
    dir.write("pictures.rez", rezwriter::buildArchive(layout));
    const std::string mounted = mount("pictures.rez", "--png");

    // A stat before the first open gives the picture's real size.
    const ToolRun size = runTool(dir, "stat -c %s " + shellQuoted(mounted + "/sky.png"));
    // The left side was measured by the command above, before anything had opened the picture;
    // only now is the file read and its length compared.
    EXPECT_EQ(size.out, std::to_string(readFile(mounted + "/sky.png").size()) + "\n");
    // The output is three bytes a pixel: FF 80 00 for index 1, then 00 40 C0 for index 2. The `s`
    // suffix makes a std::string of the whole literal, which otherwise would end at its first zero
    // byte.
    EXPECT_EQ(runTool(dir, "convert " + shellQuoted(mounted + "/sky.png") + " -depth 8 rgb:-").out,
              "\xFF\x80\x00\x00\x40\xC0"s);
    EXPECT_EQ(runTool(dir, "convert " + shellQuoted(mounted + "/walls/brick.png") + " -depth 8 rgb:-").out,
              "\x00\x40\xC0\xFF\x80\x00"s);
    EXPECT_EQ(readFile(mounted + "/clash.png"), "the archive's own clash.png");

    // The pictures rez extract --png writes; a texture that cannot be a
    // picture is listed, but reading it fails.
    rez("extract -q --png -C out pictures.rez");
    for (const char *path : {"sky.png", "walls/brick.png"})
        EXPECT_EQ(runTool(dir, "convert " + shellQuoted(mounted + "/" + path) + " -depth 8 rgb:-").out,
                  runTool(dir, "convert " + shellQuoted(dir.file("out/") + path) + " -depth 8 rgb:-").out) << path;
    // There is one clash.png, the archive's own, so a picture never hides or doubles a real entry.
    // nothing.png is listed even though it cannot be rendered.
    EXPECT_EQ(relativePaths(mounted), (std::vector<std::string>{"clash.DTX", "clash.png", "note.TXT", "nothing.DTX",
                                                                "nothing.png", "sky.DTX", "sky.png", "walls",
                                                                "walls/brick.DTX", "walls/brick.png"}));
    EXPECT_EQ(readThrough(mounted + "/nothing.png").error, EIO);
}

TEST_F(MountTest, PicturesOfOneTexturesBytesRenderOnceWhileTheMountAnswersOthers)
{
    constexpr int Same = 40, Listings = 4;
    std::vector<TextureName> names;
    // Counting from 10 gives names of equal length, same10 to same49. They all share one start and
    // one length, so they are the same bytes under 40 names.
    for (int i = 0; i < Same; ++i)
        names.push_back({"same" + std::to_string(10 + i), 0});
    names.push_back({"other", 1}); // the same pixels in bytes of its own: one render more
    // Large enough that a render takes far longer than reading a plain file.
    dir.write("pictures.rez", texturesArchive(noiseTexture(8192, 4096), names));
    const std::string point = mountPoint();
    // In the foreground because the test needs the id of the process that serves the mount, to
    // read its processor time.
    const pid_t pid = mountInForeground(dir.file("pictures.rez"), point, {"--png"});
    ASSERT_NE(pid, 0);
    auto picture = [&](int i) { return point + "/" + names[i].name + ".png"; };

    // Listings at once, each from another name on.
    const long before = processorTicks(pid);
    // Counts the stat calls that have come back. Since a picture's size is known only once it is
    // rendered, 0 means that no picture is done yet.
    std::atomic<int> statted{0};
    std::atomic<bool> giveUp{false};
    // Each thread writes only its own row, and the rows are read after the threads are joined, so
    // no lock is needed.
    std::array<std::array<off_t, Same>, Listings> sizes{};
    std::vector<std::thread> listings;
    for (int k = 0; k < Listings; ++k)
        listings.emplace_back([&, k] {
            for (int i = 0; i < Same && !giveUp; ++i) {
                // The four threads start at 0, 10, 20 and 30 and wrap round: the last goes through
                // 30 to 39 and then 0 to 29. They therefore ask for different names of the same
                // bytes at the same time.
                const int n = (k * 10 + i) % Same;
                struct stat st {};
                // A failed stat is kept as -1, which then differs from the size the other pictures
                // have.
                sizes[k][n] = ::stat(picture(n).c_str(), &st) == 0 ? st.st_size : -1;
                ++statted;
            }
        });
    // Once the mount is busy rendering, a plain file reads before any picture is done.
    EXPECT_TRUE(waitFor([&] { return processorTicks(pid) - before >= 3; }));
    EXPECT_EQ(readFile(point + "/plain.DAT"), "plain bytes");
    // Taken after the plain file has been read: if it is still 0, that read was answered while the
    // rendering went on.
    const int doneBeforeRead = statted;
    EXPECT_EQ(doneBeforeRead, 0) << "reading a plain file waited for a picture to be rendered";
    giveUp = doneBeforeRead != 0;
    // Joined before the early return below too, since destroying a thread that was not joined ends
    // the program. `giveUp` is looked at between two stats and does not cut short one under way.
    for (std::thread &listing : listings)
        listing.join();
    if (giveUp)
        return;
    const long listed = processorTicks(pid) - before;

    // Any one picture serves as the measure; the check that it is above 0 rules out that every
    // stat failed alike with -1.
    const off_t size = sizes[0][0];
    EXPECT_GT(size, 0);
    for (const auto &listing : sizes)
        EXPECT_EQ(std::count(listing.begin(), listing.end(), size), Same);
    EXPECT_EQ(static_cast<off_t>(readFile(picture(17)).size()), size);
    // The bytes of every picture listed were rendered once: the listings
    // cost less than two renders.
    const long otherBefore = processorTicks(pid);
    struct stat other {};
    // This is "other", the name after the forty. Being one byte longer, it is rendered afresh, and
    // its cost on this machine is the yardstick for the listings, so the limit does not depend on
    // how fast the machine is.
    ASSERT_EQ(::stat(picture(Same).c_str(), &other), 0);
    const long oneRender = processorTicks(pid) - otherBefore;
    EXPECT_EQ(other.st_size, size);
    EXPECT_LT(listed, 2 * oneRender) << Listings << " listings of " << Same << " pictures took " << listed
                                     << " ticks of the mount's processor time, one render " << oneRender;
}

TEST_F(MountTest, OpenPicturesStayOutOfTheMountsMemory)
{
    // Twenty pictures of their own, over 9 MB each, for no compression
    // shrinks them: some 190 MB, were the mount to hold them.
    constexpr int Pictures = 20;
    // 100 << 10 is 102400 kB, or 100 MB: well below the 190 MB that holding all the pictures would
    // take.
    constexpr long BoundKilobytes = 100 << 10;
    std::vector<TextureName> names;
    // Each entry is one byte longer than the one before it, so no two share a render, yet the
    // pixels are the same and one expected file serves for all twenty.
    for (int i = 0; i < Pictures; ++i)
        names.push_back({"open" + std::to_string(10 + i), i});
    dir.write("pictures.rez", texturesArchive(noiseTexture(3072, 3072), names));
    ASSERT_EQ(rez("picture -o expected.png pictures.rez open10.DTX").status, 0);
    const std::string expected = readFile(dir.file("expected.png"));
    const std::string point = mountPoint();
    const pid_t pid = mountInForeground(dir.file("pictures.rez"), point, {"--png"});
    ASSERT_NE(pid, 0);

    // All held open at once, opened two at a time.
    std::vector<int> fds(Pictures, -1), errors(Pictures, 0);
    {
        std::vector<std::thread> openers;
        // One thread opens the even numbers and the other the odd ones, each writing elements of
        // its own.
        for (int k = 0; k < 2; ++k)
            openers.emplace_back([&, k] {
                for (int i = k; i < Pictures; i += 2) {
                    fds[i] = ::open((point + "/" + names[i].name + ".png").c_str(), O_RDONLY);
                    // errno belongs to the thread that made the call, so it is saved here; the
                    // main thread could not read it after the join.
                    errors[i] = fds[i] < 0 ? errno : 0;
                }
            });
        for (std::thread &opener : openers)
            opener.join();
    }
    for (int i = 0; i < Pictures; ++i)
        ASSERT_GE(fds[i], 0) << names[i].name << ": " << std::strerror(errors[i]);
    EXPECT_LT(statusKilobytes(pid, "VmRSS"), BoundKilobytes);

    // Each is the picture rez picture writes.
    for (int i = 0; i < Pictures; ++i) {
        struct stat st {};
        ASSERT_EQ(::fstat(fds[i], &st), 0);
        EXPECT_EQ(st.st_size, static_cast<off_t>(expected.size())) << names[i].name;
    }
    // The first and the last are read whole: the entry of the texture's exact length and the one
    // with the most bytes added.
    for (const int i : {0, Pictures - 1}) {
        std::string bytes;
        char block[1 << 16];
        // The bytes gathered so far are the next offset, and the loop ends at the end of the file
        // or at an error. An error leaves the bytes short, so the comparison below catches it.
        for (ssize_t n; (n = ::pread(fds[i], block, sizeof block, static_cast<off_t>(bytes.size()))) > 0;)
            bytes.append(block, static_cast<std::size_t>(n));
        EXPECT_TRUE(bytes == expected) << names[i].name << ".png: " << bytes.size() << " bytes, rez picture wrote "
                                       << expected.size();
    }
    EXPECT_LT(statusKilobytes(pid, "VmRSS"), BoundKilobytes);
    // VmHWM is the highest resident size since the process began, so it covers the rendering as
    // well, where VmRSS shows only the moment it is read.
    EXPECT_LT(statusKilobytes(pid, "VmHWM"), BoundKilobytes);
    for (const int fd : fds)
        ::close(fd);
}

TEST_F(MountTest, AnEntryPastTheArchivesEndReadsWhatIsThereThenFails)
{
    rezwriter::RezImage image;
    const auto data = static_cast<std::int32_t>(image.appendBytes("0123456789"));
    const std::int32_t directory = image.size();
    image.appendFileEntry(data, 10, rezwriter::tagBytes("DAT"), "whole");
    // Starts at the "5" and claims 1 MiB, far more than the archive holds. What can be read is
    // "56789" and then the directory's own bytes up to the archive's end.
    image.appendFileEntry(data + 5, 1 << 20, rezwriter::tagBytes("DAT"), "cut");
    image.setRoot(directory, image.size() - directory);
    dir.write("cut.rez", image.bytes());
    const std::string mounted = mount("cut.rez");

    // The size shown is the one the entry claims, 1048576, not what is there to read.
    EXPECT_EQ(fs::file_size(mounted + "/cut.DAT"), 1u << 20);
    const ReadOutcome cut = readThrough(mounted + "/cut.DAT");
    EXPECT_EQ(cut.bytes, image.bytes().substr(static_cast<std::size_t>(data) + 5));
    EXPECT_EQ(cut.error, EIO);
    const ToolRun cat = runTool(dir, "cat " + shellQuoted(mounted + "/cut.DAT") + " >/dev/null");
    EXPECT_EQ(cat.status, 1);
    EXPECT_NE(cat.err.find("Input/output error"), std::string::npos) << cat.err;
    // The other entry lies wholly inside the archive and is not touched by its neighbour's
    // failure.
    EXPECT_EQ(readThrough(mounted + "/whole.DAT").bytes, "0123456789");
}

TEST_F(MountTest, AnArchiveChangedWhileMountedFailsEveryReadAfter)
{
    const std::string data(8 << 20, 'A');
    const std::string bytes = rezwriter::buildArchive(DirLayout{"", {{"big", "DAT", data}, {"small", "DAT", "a"}}, {}});
    std::string other = bytes;
    // The first file's data lies right after the header. Replacing it with as many other letters
    // keeps the archive's size and directory as they were, so a B in a later read can only come
    // from the changed archive.
    other.replace(rezwriter::RezImage::HeaderSize, data.size(), data.size(), 'B');
    const struct {
        const char *name;
        std::function<void(const std::string &archive)> change;
    } changes[] = {
        {"truncated", [](const std::string &archive) { fs::resize_file(archive, 4096); }},
        {"rewritten in place",
         [&](const std::string &archive) {
             // Opened without truncating, so the file is overwritten where it lies and never has
             // another size.
             const int fd = ::open(archive.c_str(), O_WRONLY);
             ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
             ::close(fd);
         }},
        {"rewritten in place, its time put back",
         [&](const std::string &archive) {
             const int fd = ::open(archive.c_str(), O_WRONLY);
             ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
             // The time the archive is given below before it is mounted. Size and modification
             // time are then both as they were, and neither can show the change.
             const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(::futimens(fd, times), 0);
             ::close(fd);
         }},
        {"replaced",
         [&](const std::string &archive) {
             // Written beside the archive and then moved over it, so the path leads to another
             // file while the old one keeps its bytes for whoever has it open.
             rezwriter::writeFile(archive + ".new", other);
             fs::rename(archive + ".new", archive);
         }},
        {"removed", [](const std::string &archive) { fs::remove(archive); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        const std::string archive = dir.write(std::string(c.name) + ".rez", bytes);
        // Long before any change, whatever the clock's grain.
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, archive.c_str(), times, 0), 0);
        const std::string mounted = mount(archive);
        const std::string big = mounted + "/big.DAT";
        const int fd = ::open(big.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char block[4096];
        // Proves that the open file could be read before the change, so a failure later is due to
        // the change.
        ASSERT_EQ(::pread(fd, block, sizeof block, 0), static_cast<ssize_t>(sizeof block));

        c.change(archive);
        // A fresh open sees the change at once.
        EXPECT_EQ(readThrough(big).error, EIO);
        // Fails although its own bytes were not altered in any of the cases: a change counts
        // against the whole archive, not against single entries.
        EXPECT_EQ(readThrough(mounted + "/small.DAT").error, EIO);
        // One already open soon does; until then it reads the bytes it had.
        std::int64_t offset = 1 << 20;
        bool otherBytes = false;
        // Each try reads 64 KiB further on, so none asks again for a place already read. From 1
        // MiB to the end of the file at 8 MiB there are 112 tries, over half a second at 5 ms
        // each.
        EXPECT_TRUE(waitFor([&] {
            const ssize_t n = ::pread(fd, block, sizeof block, offset);
            offset += 64 << 10;
            // Once set it stays set, so a single read with a changed byte fails the test even if
            // later reads end in EIO.
            otherBytes = otherBytes || (n > 0 && std::count(block, block + n, 'A') != n);
            return n < 0 && errno == EIO;
        }));
        EXPECT_FALSE(otherBytes);
        ::close(fd);
    }
}

TEST_F(MountTest, AStackMountsAsTheMergedViewEachFileFromItsOwnArchive)
{
    const std::array<std::uint32_t, 256> palette = twoColours();
    // The base has a folder "maps.old", which the last archive covers with a file MAPS.OLD. Names
    // are matched whatever their case, and a later archive wins over an earlier one.
    dir.write("base.rez", rezwriter::buildArchive(
                              {"",
                               {{"readme", "", "base readme"}},
                               {DirLayout{"textures", {{"sky", "DTX", rezwriter::makeDtx(1, 1, palette, "\1")}}, {}},
                                DirLayout{"maps.old", {{"one", "MAP", "base map"}}, {}}}}));
    dir.write("patch.rez", rezwriter::buildArchive(
                               {"", {}, {DirLayout{"TEXTURES", {{"SKY", "DTX", rezwriter::makeDtx(2, 1, palette, "\2\2")},
                                                                {"moon", "DAT", "patch moon"}}, {}}}}));
    const std::string mod
        = dir.write("mod.rez", rezwriter::buildArchive({"", {{"MAPS", "OLD", "mod maps"}, {"readme", "", "mod readme"}}, {}}));
    // Only mod.rez gets this time, so finding it on readme. shows that a file carries the time of
    // the archive it comes from.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, mod.c_str(), times, 0), 0);
    const std::string mounted = mount("base.rez", "--png -a patch.rez --add mod.rez");
    EXPECT_EQ(last.err, "");
    const ToolRun extracted = rez("extract -q --png -C out base.rez -a patch.rez -a mod.rez");
    ASSERT_EQ(extracted.status, 0) << extracted.err;

    const std::vector<std::string> paths = relativePaths(mounted);
    // The merged folder keeps the base's spelling, "textures", while the replaced file takes the
    // patch's, "SKY.DTX". The base's maps.old folder is gone together with one.MAP, hidden by the
    // file of the same name.
    EXPECT_EQ(paths, (std::vector<std::string>{"MAPS.OLD", "readme.", "textures", "textures/SKY.DTX",
                                               "textures/SKY.png", "textures/moon.DAT"}));
    EXPECT_EQ(paths, relativePaths(dir.file("out")));
    for (const std::string &path : paths) {
        if (fs::is_regular_file(dir.file("out/" + path))) {
            EXPECT_EQ(readFile(mounted + "/" + path), readFile(dir.file("out/" + path))) << path;
        }
    }
    EXPECT_EQ(readFile(mounted + "/readme."), "mod readme");
    EXPECT_EQ(runTool(dir, "stat -c %Y " + shellQuoted(mounted + "/readme.")).out, "1000000000\n");

    // Any archive of the stack changed: every read fails, as for one.
    rezwriter::writeFile(mod, "changed");
    // moon.DAT comes from patch.rez, which was not touched; the change to mod.rez is enough to
    // make it fail.
    EXPECT_EQ(readThrough(mounted + "/textures/moon.DAT").error, EIO);
}

TEST_F(MountTest, RefusesWithAClearMessage)
{
    dir.write("quarn.rez", rezwriter::buildArchive(mixedLayout()));
    dir.write("text.rez", "no archive at all");
    dir.write("plain", "a file");
    fs::create_directories(dir.file("full/inside"));
    fs::create_directories(dir.file("empty"));
    // A command that is given wrongly ends with 64, one that is given rightly but cannot be
    // carried out with 1.
    const struct {
        const char *arguments;
        int status;
        const char *err; // the start of what standard error says
    } cases[] = {
        {"mount quarn.rez full", 1, "rez: full: not an empty folder\n"},
        {"mount quarn.rez plain", 1, "rez: plain: not a folder\n"},
        {"mount quarn.rez nowhere", 1, "rez: nowhere: No such file or directory\n"},
        {"mount missing.rez empty", 1, "rez: missing.rez: No such file or directory\n"},
        {"mount - empty", 64, "rez: a mount reads the archive long after this command is gone: give its path\n"},
        {"mount quarn.rez", 64, "rez: give the archive and the mount point\n"},
        {"mount", 64, "rez: missing archive operand\n"},
        {"mount --frobnicate quarn.rez empty", 64, "rez: unknown option '--frobnicate'\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // Only the start is compared, so that a message may go on after it.
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.arguments << "\n" << run.err;
    }
    // Not an archive, or not a file: told as the other commands tell it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.rez").c_str(), 0600), 0);
    // The expected message is whatever `rez list` says of the same file. Nobody writes to the
    // pipe, so a command that simply opened it for reading would wait without end.
    for (const std::string archive : {"text.rez", "pipe.rez"}) {
        const ToolRun run = rez("mount " + archive + " empty");
        const ToolRun list = rez("list " + archive);
        EXPECT_EQ(run.status, list.status) << archive;
        EXPECT_EQ(run.err, list.err) << archive;
        EXPECT_NE(run.status, 0) << archive;
    }

    // Without fusermount3 nobody could unmount it.
    const ToolRun run = runTool(dir, "PATH=/nowhere " + shellQuoted(REZ_PATH) + " mount quarn.rez empty");
    // The changed PATH holds for that one command, and rez itself is still found because it is
    // called by its own path.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rez: fusermount3: not found: the fuse3 package installs it\n");
    EXPECT_FALSE(isMounted(dir.file("empty")));

    const ToolRun help = rez("mount --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: rez mount [-f] [--png] ARCHIVE MOUNTPOINT\n")) << help.out;
    EXPECT_NE(help.out.find("fusermount3 -u MOUNTPOINT"), std::string::npos) << help.out;
}

TEST_F(MountTest, RefusesWithoutAFuseDevice)
{
    dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {{"readme", "", "hello"}}, {}}));
    fs::create_directories(dir.file("empty"));
    // Each in a mount namespace of this command alone, where the system lets us make one.
    if (const ToolRun probe = runTool(dir, "unshare -m true"); probe.status != 0)
        GTEST_SKIP() << "no mount namespace of our own here: " << probe.err;
    // The first case covers /dev with an empty file system, so the device is missing. The second
    // puts /dev/null in its place, so the device exists but does not speak FUSE, and only the
    // mounting itself fails.
    const struct {
        const char *setUp;
        const char *err;
    } cases[] = {
        {"mount -t tmpfs tmpfs /dev", "rez: /dev/fuse: missing: this system cannot mount FUSE file systems\n"},
        {"mount --bind /dev/null /dev/fuse", "rez: empty: mount failed: Invalid argument\n"},
    };
    for (const auto &c : cases) {
        // Status 99 marks a set-up command that failed. It is neither of the statuses rez is
        // expected to give, so the test can tell "could not be tried" from a wrong answer.
        const ToolRun run = runTool(dir, "unshare -m sh -c " + shellQuoted(std::string(c.setUp) + " || exit 99; "
                                                                           + shellQuoted(REZ_PATH) + " mount quarn.rez empty"));
        if (run.status == 99)
            GTEST_SKIP() << "cannot change /dev in a namespace of its own here: " << run.err;
        EXPECT_EQ(run.status, 1) << c.setUp;
        EXPECT_EQ(run.err, c.err) << c.setUp;
    }
    EXPECT_FALSE(isMounted(dir.file("empty")));
}

TEST_F(MountTest, ForegroundTellsWhatIsLeftOutAndUnmountsOnASignal)
{
    dir.write("quarn.rez", rezwriter::buildArchive(mixedLayout()));
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // A new point for each signal, so a mount that outlived the round before could not be
        // taken for this one's.
        const std::string point = mountPoint();
        const pid_t pid = mountInForeground(dir.file("quarn.rez"), point);
        ASSERT_NE(pid, 0);
        EXPECT_EQ(readFile(point + "/sounds/door.WAV"), "door bytes");
        ::kill(pid, signal);
        int status = -1;
        // Reaps the process and keeps its status. TearDown's own wait for the same id then gets -1
        // and ends at once.
        EXPECT_TRUE(waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
        // A process killed by the signal has not exited in this sense, so this holds only if rez
        // took the signal, unmounted and ended by itself with 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(isMounted(point));
        // Read after the process has ended, when nothing more can be written to it. The whole text
        // is compared: the three things left out, each with its reason, and a closing count for
        // the "odd" entry.
        EXPECT_EQ(readFile(dir.file("foreground.err")),
                  "rez: twin.DAT: an earlier entry of this rip has the same target\n"
                  "rez: a:b.DAT: Cannot rip \"a:b.DAT\": its name holds \\, / or :\n"
                  "rez: ..: its name is not a usable folder name\n"
                  "rez: 1 entry that is not a file was left out\n");
    }
}
