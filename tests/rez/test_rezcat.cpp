// rez cat: the bytes of files on standard output, as rez extract rips them.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
using namespace std::string_literals;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// Every byte value, several times over, in an order of its own.
std::string binary(std::size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    std::uint32_t state = seed;
    for (char &c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

class RezCatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const DirLayout layout{
            "",
            {{"readme", "", "hello\n"}, {"odd", "", "", 5}},
            {DirLayout{"textures",
                       {{"sky", "DTX", binary(3000, 1)}, {"empty", "DAT", ""}},
                       {DirLayout{"walls", {{"brick01", "DTX", binary(3 << 20, 2)}}, {}}}},
             DirLayout{"nothing", {}, {}}}};
        dir.write("quarn.rez", rezwriter::buildArchive(layout));
    }

    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }
    // Runs `script`, with "$REZ" for rez, as one command whose redirections
    // are its own.
    ToolRun shell(const std::string &script)
    {
        return runTool(dir, "REZ=" + shellQuoted(REZ_PATH) + " && { " + script + "; }");
    }
    // The name "rez list -l" gives the entry that is not a file, at the root.
    std::string notAFile()
    {
        const std::string listed = rez("list -l quarn.rez").out;
        const std::size_t end = listed.find(" (not a file)\n");
        const std::size_t start = listed.rfind("  ", end) + 2;
        return listed.substr(start, end - start);
    }

    // What rez extract rips at `paths` of `archives`, one after another.
    std::string extracted(const std::string &archives, const std::vector<std::string> &paths)
    {
        const std::string folder = "x" + std::to_string(m_extracts++);
        const ToolRun run = rez("extract -q -C " + folder + " " + archives);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string bytes;
        for (const std::string &path : paths) {
            EXPECT_TRUE(fs::exists(dir.file(folder + "/" + path))) << path;
            bytes += readFile(dir.file(folder + "/" + path));
        }
        return bytes;
    }

    TempDir dir;

private:
    int m_extracts = 0;
};

} // namespace

TEST_F(RezCatTest, WritesTheFilesBytesInTheOrderGivenAsExtractRipsThem)
{
    const std::vector<std::string> paths{"textures/walls/brick01.DTX", "readme.", "textures/empty.DAT",
                                         "textures/sky.DTX", "readme."};
    std::string words;
    for (const std::string &path : paths)
        words += " " + path;
    const std::string expected = extracted("quarn.rez", paths);
    ASSERT_EQ(expected.size(), (3u << 20) + 6 + 0 + 3000 + 6);

    // Into a file (which the kernel copies into), a pipe (which it hands
    // pages to), a file opened to append (which it cannot copy into) and
    // through memory from standard input as the archive.
    const struct {
        const char *name;
        std::string command;
    } cases[] = {
        {"file", "$REZ cat quarn.rez" + words + " > out"},
        {"pipe", "$REZ cat quarn.rez" + words + " | cat > out"},
        {"appended", "$REZ cat quarn.rez" + words + " >> out"},
        {"archive on standard input", "$REZ cat -" + words + " < quarn.rez > out"},
    };
    for (const auto &c : cases) {
        fs::remove(dir.file("out"));
        const ToolRun run = shell(c.command);
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_TRUE(readFile(dir.file("out")) == expected) << c.name;
    }
}

TEST_F(RezCatTest, AStackGivesTheVersionOfTheLaterArchive)
{
    dir.write("patch.rez", rezwriter::buildArchive(
                               {"", {{"README", "", "patched\n"}}, {DirLayout{"TEXTURES", {{"SKY", "dtx", binary(5000, 3)}}, {}}}}));
    const std::vector<std::string> paths{"textures/SKY.dtx", "README.", "textures/walls/brick01.DTX"};
    const ToolRun run = rez("cat quarn.rez textures/SKY.dtx README. textures/walls/brick01.DTX -a patch.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == extracted("quarn.rez -a patch.rez", paths));
    EXPECT_EQ(run.out.substr(0, 5000), binary(5000, 3));
    // The base's version is the base's own.
    EXPECT_EQ(rez("cat quarn.rez textures/sky.DTX").out, binary(3000, 1));
}

TEST_F(RezCatTest, PathsThatAreNoFilesAreToldAndTheOthersStillWritten)
{
    const std::string odd = notAFile();
    ASSERT_TRUE(odd.starts_with("EntType05 at ")) << odd;
    const ToolRun run = rez("cat quarn.rez textures readme. nothing textures/nope.DTX " + shellQuoted(odd)
                            + " textures/sky.DTX TEXTURES/SKY.DTX");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rez: textures: a directory, not a file\n"
                       "rez: nothing: a directory, not a file\n"
                       "rez: textures/nope.DTX: not found in the archive\n"
                       "rez: " + odd + ": not a file entry\n"
                       "rez: TEXTURES/SKY.DTX: not found in the archive\n");
    EXPECT_TRUE(run.out == "hello\n" + binary(3000, 1));

    // An entry whose data runs past the archive's end writes none of it.
    rezwriter::RezImage image;
    const auto data = static_cast<std::int32_t>(image.appendBytes("whole"));
    const std::int32_t directory = image.size();
    image.appendFileEntry(data, 5, rezwriter::tagBytes("DAT"), "whole");
    image.appendFileEntry(data, 1 << 20, rezwriter::tagBytes("DAT"), "long");
    image.setRoot(directory, image.size() - directory);
    dir.write("cut.rez", image.bytes());
    const ToolRun cut = rez("cat cut.rez long.DAT whole.DAT");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "rez: long.DAT: its data runs past the end of the archive\n");
    EXPECT_EQ(cut.out, "whole");

    EXPECT_EQ(rez("cat quarn.rez").status, 64);
    EXPECT_EQ(rez("cat nowhere.rez readme.").status, 1);
    const ToolRun self = shell("$REZ cat quarn.rez readme. >> quarn.rez");
    EXPECT_EQ(self.status, 1);
    EXPECT_EQ(self.err, "rez: standard output: that is the archive quarn.rez itself; nothing was written\n");
}

TEST_F(RezCatTest, WriteErrorsAreTold)
{
    ToolRun run = shell("$REZ cat quarn.rez readme. > /dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rez: standard output: No space left on device\n");

    // A reader that goes away: the pipe breaks in the middle of 3 MiB.
    run = shell("{ $REZ cat quarn.rez textures/walls/brick01.DTX readme. 2>err; echo $? >status; } | head -c 10");
    EXPECT_EQ(run.out.size(), 10u);
    EXPECT_EQ(readFile(dir.file("status")), "1\n");
    EXPECT_EQ(readFile(dir.file("err")), "rez: standard output: Broken pipe\n");
}

TEST_F(RezCatTest, AnArchiveChangedBetweenTwoFilesIsTold)
{
    // rez is still writing the first file (larger than a pipe holds) when
    // the archive is replaced; the second is not read from the new one.
    dir.write("new.rez", rezwriter::buildArchive({"", {{"readme", "", "other\n"}}, {}}));
    shell("{ $REZ cat quarn.rez textures/walls/brick01.DTX readme. 2>err; echo $? >status; } | "
          "{ dd bs=1024 count=1 of=/dev/null 2>/dev/null; mv new.rez quarn.rez; cat >rest; }");
    EXPECT_EQ(readFile(dir.file("status")), "2\n");
    EXPECT_EQ(readFile(dir.file("err")), "rez: quarn.rez: changed on disk since it was read\n");
    EXPECT_EQ(fs::file_size(dir.file("rest")), (3u << 20) - 1024);
}

TEST_F(RezCatTest, ATerminalIsRefusedUnlessForced)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    // Held open here, so that what rez writes waits to be read.
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    const auto shown = [&] {
        std::string text;
        pollfd ready{master, POLLIN, 0};
        char buffer[4096];
        while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    };

    ToolRun run = shell("$REZ cat quarn.rez textures/sky.DTX > " + shellQuoted(terminal));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rez: refusing to write binary data to a terminal; use -f to force\n");
    EXPECT_EQ(shown(), "");

    for (const char *force : {"-f", "--force"}) {
        run = shell("$REZ cat " + std::string(force) + " quarn.rez textures/empty.DAT nothing > " + shellQuoted(terminal));
        EXPECT_EQ(run.status, 1) << force;
        EXPECT_EQ(run.err, "rez: nothing: a directory, not a file\n") << force;
        run = shell("$REZ cat quarn.rez " + std::string(force) + " readme. > " + shellQuoted(terminal));
        EXPECT_EQ(run.status, 0) << force << ": " << run.err;
        EXPECT_EQ(shown(), "hello\r\n") << force; // the terminal turns a newline into CR LF
    }
    ::close(slave);
    ::close(master);
}
