// The rez command as a terminal user meets it: a signal in the middle of a
// rip, and the progress line beside the -v lines.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

extern char **environ;

namespace {

// An archive of files file0.DAT, file1.DAT, ... of the given sizes whose
// data are a hole: the archive is sparse, so large entries cost no disk.
// A `texture` given comes first, as wide.DTX, with its bytes.
std::string writeSparseArchive(const TempDir &dir, const std::string &name, const std::vector<std::int32_t> &sizes,
                               const std::string &texture = {})
{
    rezwriter::RezImage image;
    const auto texturePosition = static_cast<std::int32_t>(image.appendBytes(texture));
    const std::int32_t directory = image.size();
    if (!texture.empty())
        image.appendFileEntry(texturePosition, static_cast<std::int32_t>(texture.size()), rezwriter::tagBytes("DTX"),
                              "wide");
    std::int64_t position = directory + (1 << 20);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        image.appendFileEntry(static_cast<std::int32_t>(position), sizes[i], rezwriter::tagBytes("DAT"),
                              "file" + std::to_string(i));
        position += sizes[i];
    }
    image.setRoot(directory, image.size() - directory);
    const std::string path = dir.write(name, image.bytes());
    fs::resize_file(path, static_cast<std::uintmax_t>(position));
    return path;
}

// Starts rez with `arguments`, its standard output and error on `out` and
// `err`, with the signals' default handling and none blocked.
pid_t startRez(const std::vector<std::string> &arguments, int out, int err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words{REZ_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, REZ_PATH, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

// How many descriptors `pid` holds on regular files below `folder`: files
// in hand.
int filesHeldBelow(pid_t pid, const std::string &folder)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *listing = ::opendir(fds.c_str());
    if (!listing)
        return 0;
    int holds = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string link = fds + "/" + entry->d_name;
        char target[4096];
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        struct stat st {};
        if (length > 0 && std::string_view(target, length).starts_with(folder + "/") && ::stat(link.c_str(), &st) == 0
            && S_ISREG(st.st_mode))
            ++holds;
    }
    ::closedir(listing);
    return holds;
}

// Waits until `pid` holds a file below `folder` (`atLeast` descriptors on
// such files) and stops it there (SIGSTOP), so that what follows happens
// with that file in hand. False when the process ended first or nothing
// came within a minute.
bool stopWithAFileInHand(pid_t pid, const std::string &folder, int atLeast = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (filesHeldBelow(pid, folder) >= atLeast) {
            ::kill(pid, SIGSTOP);
            int status = 0;
            // Stopped for sure before looking again.
            if (::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)
                && filesHeldBelow(pid, folder) >= atLeast)
                return true;
            ::kill(pid, SIGCONT);
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// The exit status of `pid`, or minus the signal that ended it.
int exitStatusOf(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Every file below `folder`, with its size; folders left out.
std::map<std::string, std::uintmax_t> regularFilesUnder(const std::string &folder)
{
    std::map<std::string, std::uintmax_t> files;
    for (const auto &item : fs::recursive_directory_iterator(folder))
        if (!item.is_directory()) {
            files[fs::relative(item.path(), folder).string()] = item.file_size();
        }
    return files;
}

} // namespace

TEST(RezTerminalTest, ASignalStopsTheRunAndLeavesNoFileInHand)
{
    TempDir dir;
    constexpr std::int32_t Big = 64 << 20;
    writeSparseArchive(dir, "big.rez", {Big, Big, Big});
    std::array<std::uint32_t, 256> palette{};
    std::string indices(2048 * 2048, '\0');
    for (std::size_t i = 0; i < indices.size(); ++i) {
        palette[i % 256] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        indices[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    const std::string texture = rezwriter::makeDtx(2048, 2048, palette, indices);
    dir.write("texture.rez", rezwriter::buildArchive({"", {{"wide", "DTX", texture}}, {}}));
    // The picture is written beside the large files' rip, so that a signal
    // finds one or the other in hand however fast the machine is.
    writeSparseArchive(dir, "mixed.rez", {Big, Big}, texture);

    const struct {
        const char *name;
        int signal;
        std::vector<std::string> arguments; // OUT for the folder written into
        std::size_t atMost;                 // files left, fewer than a whole run's
    } cases[] = {
        {"extract, Ctrl+C", SIGINT, {"extract", "-C", "OUT", "big.rez"}, 2},
        {"extract, SIGTERM", SIGTERM, {"extract", "-C", "OUT", "big.rez"}, 2},
        {"extract, hang-up", SIGHUP, {"extract", "-v", "-C", "OUT", "big.rez"}, 2},
        {"extract --png, Ctrl+C", SIGINT, {"extract", "--png", "-C", "OUT", "mixed.rez"}, 3},
        {"picture, Ctrl+C", SIGINT, {"picture", "texture.rez", "wide.DTX", "-o", "OUT/wide.png"}, 1},
        {"picture, hang-up", SIGHUP, {"picture", "texture.rez", "wide.DTX", "-o", "OUT/wide.png"}, 1},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = fs::canonical(dir.path()).string() + "/out" + std::to_string(run++);
        fs::create_directories(out);
        std::vector<std::string> arguments = c.arguments;
        for (std::string &word : arguments) {
            if (word.starts_with("OUT"))
                word.replace(0, 3, out);
            else if (word.ends_with(".rez"))
                word = dir.file(word);
        }
        const int stdoutFd = ::open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int stderrFd = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const pid_t pid = startRez(arguments, stdoutFd, stderrFd);
        ::close(stdoutFd);
        ::close(stderrFd);
        ASSERT_GT(pid, 0);
        const bool caught = stopWithAFileInHand(pid, out);
        if (caught) {
            ::kill(pid, c.signal);
            ::kill(pid, SIGCONT);
        }
        const int status = exitStatusOf(pid);
        ASSERT_TRUE(caught) << "rez ended (" << status << ") before a file was in hand: "
                            << readFile(dir.file("stderr"));

        EXPECT_EQ(status, 130) << readFile(dir.file("stderr"));
        EXPECT_TRUE(readFile(dir.file("stderr")).starts_with("rez: ")) << readFile(dir.file("stderr"));
        // What is left is whole and named: nothing hidden, nothing cut short.
        const auto files = regularFilesUnder(out);
        for (const auto &[name, size] : files) {
            EXPECT_FALSE(name.starts_with('.')) << name;
            if (name.ends_with(".DAT")) {
                EXPECT_EQ(size, static_cast<std::uintmax_t>(Big)) << name;
            } else if (name.ends_with(".DTX")) {
                EXPECT_EQ(size, 1068u + indices.size()) << name;
            } else {
                EXPECT_EQ(name, "wide.png");
                EXPECT_TRUE(readFile(out + "/" + name).ends_with("IEND\xAE\x42\x60\x82")) << name;
            }
        }
        EXPECT_LE(files.size(), c.atMost);
    }
}

TEST(RezTerminalTest, VerboseLinesInATerminalClearTheProgressLineFirst)
{
    TempDir dir;
    writeSparseArchive(dir, "three.rez", {1, 64 << 20, 1});
    const std::string out = fs::canonical(dir.path()).string() + "/out";
    fs::create_directories(out);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    const pid_t pid = startRez({"extract", "-v", "-C", out, dir.file("three.rez")}, terminal, terminal);
    ::close(terminal);
    ASSERT_GT(pid, 0);

    // The progress line is due once 100 ms have passed since the rip
    // began; hold it still with a file in hand (so it has begun) until they
    // have, so that the line is drawn before the files that follow, however
    // fast this machine is and however slowly rez started.
    const bool caught = stopWithAFileInHand(pid, out);
    const auto stopped = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < stopped + 150ms)
        std::this_thread::sleep_for(10ms);
    ::kill(pid, SIGCONT);
    std::string transcript;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0)
            transcript.append(buffer, static_cast<std::size_t>(got));
    ::close(master);
    EXPECT_EQ(exitStatusOf(pid), 0) << transcript.substr(0, 2000);
    ASSERT_TRUE(caught);
    const std::string shown = transcript.substr(0, 2000); // for the failures' messages

    // A progress line was drawn, and every -v line stands alone on its line.
    EXPECT_NE(transcript.find(" files, "), std::string::npos) << shown;
    int named = 0;
    for (std::size_t from = 0; from < transcript.size();) {
        std::size_t end = transcript.find('\n', from);
        if (end == std::string::npos)
            end = transcript.size();
        std::string line = transcript.substr(from, end - from);
        from = end + 1;
        if (line.find(".DAT") == std::string::npos)
            continue;
        if (const auto cleared = line.rfind("\033[K"); cleared != std::string::npos)
            line.erase(0, cleared + 3);
        if (line.ends_with('\r'))
            line.pop_back();
        EXPECT_EQ(line, "file" + std::to_string(named++) + ".DAT") << shown;
    }
    EXPECT_EQ(named, 3) << shown;
}

TEST(RezTerminalTest, AnArchiveChangedOnDiskSinceItWasReadIsNeverRippedFrom)
{
    // Many entries, so that rez is still reading the tree when it is
    // stopped; every entry's data is "OLD!", and the archive's changes all
    // come between the reading and the rip.
    constexpr int Entries = 300'000;
    rezwriter::RezImage image;
    const auto data = static_cast<std::int32_t>(image.appendBytes("OLD!"));
    const std::int32_t directory = image.size();
    for (int i = 0; i < Entries; ++i)
        image.appendFileEntry(data, 4, rezwriter::tagBytes("DAT"), "file" + std::to_string(i));
    image.setRoot(directory, image.size() - directory);
    std::string renewed = image.bytes();
    renewed.replace(static_cast<std::size_t>(data), 4, "NEW!");

    const struct {
        const char *name;
        std::function<void(const std::string &archive)> change;
    } cases[] = {
        {"replaced by one of the same size with new bytes",
         [&](const std::string &archive) {
             rezwriter::writeFile(archive + ".new", renewed);
             fs::rename(archive + ".new", archive);
         }},
        {"cut shorter", [](const std::string &archive) { fs::resize_file(archive, fs::file_size(archive) / 2); }},
        {"removed", [](const std::string &archive) { fs::remove(archive); }},
        {"rewritten in place, its modification time put back",
         [&](const std::string &archive) {
             struct stat before {};
             ::stat(archive.c_str(), &before);
             const int fd = ::open(archive.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(::pwrite(fd, "NEW!", 4, data), 4);
             const timespec times[] = {before.st_atim, before.st_mtim};
             ::futimens(fd, times);
             ::close(fd);
         }},
    };
    TempDir dir;
    const std::string archives = fs::canonical(dir.path()).string() + "/archives";
    fs::create_directories(archives);
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stopped while it reads the tree (through a descriptor beside the
        // one the archive keeps), before the rip has made its folder.
        bool caught = false;
        std::string archive, out;
        pid_t pid = -1;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            archive = archives + "/quarn" + std::to_string(run) + ".rez";
            out = fs::canonical(dir.path()).string() + "/out" + std::to_string(run++);
            rezwriter::writeFile(archive, image.bytes());
            const int stdoutFd = ::open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const int stderrFd = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            pid = startRez({"extract", "-q", "-C", out, archive}, stdoutFd, stderrFd);
            ::close(stdoutFd);
            ::close(stderrFd);
            ASSERT_GT(pid, 0);
            caught = stopWithAFileInHand(pid, archives, 2) && !fs::exists(out);
            if (!caught) {
                ::kill(pid, SIGKILL);
                ::kill(pid, SIGCONT);
                exitStatusOf(pid);
            }
        }
        ASSERT_TRUE(caught) << "rez was never caught reading the tree";
        c.change(archive);
        ::kill(pid, SIGCONT);
        EXPECT_EQ(exitStatusOf(pid), 2);
        const std::string err = readFile(dir.file("stderr"));
        EXPECT_NE(err.find("rez: " + archive + ": changed on disk since it was read\n"), std::string::npos) << err;
        EXPECT_TRUE(!fs::exists(out) || regularFilesUnder(out).empty());
    }
}
