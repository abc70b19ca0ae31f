// rez diff as a shell user meets it: lines, order, options, exit statuses.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
using rezwriter::FileLayout;

namespace {

// Each test gets a fresh folder with two small archives. From old.rez to new.rez, readme and
// textures/sky stay equal, textures/sun changes, gone.TXT disappears, and two files are new, one
// of them with control characters in its name.
class DiffCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The entry "odd", with its fourth value 5, is not treated as a file: no expected output
        // names it, not even with -s or with the archives swapped.
        dir.write("old.rez", rezwriter::buildArchive(DirLayout{
                                 "",
                                 {{"readme", "", "hello"}, {"gone", "TXT", "bye"}, {"odd", "", "", 5}},
                                 {DirLayout{"textures", {{"sky", "DTX", "blue"}, {"sun", "DTX", "yellow"}}, {}}}}));
        // sun and sky stand in the opposite order to old.rez, so the output shows which archive's
        // order is followed.
        dir.write("new.rez", rezwriter::buildArchive(DirLayout{
                                 "",
                                 {{"readme", "", "hello"}, {"e\x1B]0;x\a\nz", "DAT", "sneaky"}},
                                 {DirLayout{"textures", {{"sun", "DTX", "yellow!"}, {"sky", "DTX", "blue"}}, {}},
                                  DirLayout{"sounds", {{"door", "WAV", "creak"}}, {}}}}));
    }

    // The arguments reach the shell as they are, so the callers put quotes round patterns such as
    // '*.WAV' themselves. Bare archive names work because the command runs in the test's folder.
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
};

} // namespace

TEST_F(DiffCommandTest, LinesInNewOrderThenWhatOnlyOldHas)
{
    // Control characters come out as escapes (\033, \a, \n), which keeps a name with a line feed
    // on one line. The deleted file comes last, as new.rez has no place for it.
    const char *differences = "A e\\033]0;x\\a\\nz.DAT\n"
                              "M textures/sun.DTX\n"
                              "A sounds/door.WAV\n"
                              "D gone.TXT\n";
    // Status 1 means a difference among the chosen files and 0 none: with patterns that pick only
    // readme. and sky, the same two archives give 0. -q silences even -s but leaves the status as
    // it was.
    const struct {
        const char *arguments;
        int status;
        const char *out;
    } cases[] = {
        {"diff old.rez new.rez", 1, differences},
        {"diff -s old.rez new.rez", 1,
         "= readme.\nA e\\033]0;x\\a\\nz.DAT\nM textures/sun.DTX\n= textures/sky.DTX\nA sounds/door.WAV\nD gone.TXT\n"},
        {"diff -q old.rez new.rez", 1, ""},
        {"diff -q -s old.rez new.rez", 1, ""},
        {"diff new.rez old.rez", 1,
         "A gone.TXT\nM textures/sun.DTX\nD e\\033]0;x\\a\\nz.DAT\nD sounds/door.WAV\n"},
        {"diff old.rez new.rez textures '*.WAV'", 1, "M textures/sun.DTX\nA sounds/door.WAV\n"},
        {"diff -i old.rez new.rez TEXTURES '*.wav'", 1, "M textures/sun.DTX\nA sounds/door.WAV\n"},
        {"diff old.rez new.rez readme. textures/sky.DTX", 0, ""},
        {"diff old.rez old.rez", 0, ""},
        {"diff --report-identical-files old.rez old.rez", 0,
         "= readme.\n= gone.TXT\n= textures/sky.DTX\n= textures/sun.DTX\n"},
        {"diff --quiet old.rez old.rez", 0, ""},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.arguments;
        EXPECT_EQ(run.err, "") << c.arguments; // no summary: not a terminal
    }
}

TEST_F(DiffCommandTest, NamesAreEscapedAsListEscapesThem)
{
    // list prints the escaped name and a line feed, so the diff line must be exactly that behind
    // "A ".
    const ToolRun list = rez("list new.rez '*.DAT'");
    const ToolRun diff = rez("diff old.rez new.rez '*.DAT'");
    EXPECT_EQ(diff.out, "A " + list.out);
    EXPECT_EQ(diff.out.find('\x1B'), std::string::npos);
}

TEST_F(DiffCommandTest, TroubleAndUsageErrors)
{
    dir.write("notes.txt", "no archive at all");
    dir.write("twins.rez", rezwriter::buildArchive(DirLayout{"", {{"twin", "DAT", "1"}, {"twin", "DAT", "2"}}, {}}));
    // This archive is put together by hand so that an entry can lie: gone.TXT claims 500 bytes
    // where five were written. readme points at the same five bytes with its true size and stays
    // readable.
    rezwriter::RezImage image;
    const std::int32_t data = static_cast<std::int32_t>(image.appendBytes("hello"));
    // The root's position is taken after the data and before its entries; the growth from here on
    // is then the directory's length, which setRoot needs.
    const std::int32_t root = image.size();
    image.appendFileEntry(data, 5, rezwriter::tagBytes(""), "readme");
    image.appendFileEntry(data, 500, rezwriter::tagBytes("TXT"), "gone");
    image.setRoot(root, image.size() - root);
    dir.write("damaged.rez", image.bytes());
    // Six bytes off the end make reading the directory run past the end of the file. What was read
    // before that is still compared, but the status must be 2.
    std::string cut = rezwriter::buildArchive(DirLayout{"", {{"readme", "", "hello"}}, {DirLayout{"lost", {}, {}}}});
    cut.resize(cut.size() - 6);
    dir.write("cut.rez", cut);

    // Status 2 stands for trouble with archives, entries or patterns, 64 for a wrong command line.
    // Comparing twins.rez with itself gives its message twice, once for each side.
    const struct {
        const char *arguments;
        int status;
        const char *err; // the start of what standard error says
    } cases[] = {
        {"diff notes.txt new.rez", 2, "rez: notes.txt: not a Quarn REZ archive\n"},
        {"diff old.rez notes.txt", 2, "rez: notes.txt: not a Quarn REZ archive\n"},
        {"diff old.rez /dev/null", 2, "rez: /dev/null: not a Quarn REZ archive\n"},
        {"diff old.rez missing.rez", 2, "rez: missing.rez: No such file or directory\n"},
        {"diff old.rez damaged.rez", 2, "rez: gone.TXT: its data runs past the end of damaged.rez\n"},
        {"diff -q cut.rez old.rez", 2, "rez: cut.rez: Read beyond end of file; going on with what was read before\n"},
        {"diff -q twins.rez twins.rez", 2,
         "rez: twin.DAT: an earlier entry of this rip has the same target (in twins.rez)\n"
         "rez: twin.DAT: an earlier entry of this rip has the same target (in twins.rez)\n"},
        {"diff old.rez new.rez sounds nowhere", 2, "rez: nowhere: not found in either archive\n"},
        {"diff", 64, "rez: missing archive operand\nTry 'rez diff --help'.\n"},
        {"diff old.rez", 64, "rez: no second archive given\nTry 'rez diff --help'.\n"},
        {"diff -x old.rez new.rez", 64, "rez: unknown option '-x'\n"},
        {"diff --quiet=yes old.rez new.rez", 64, "rez: option '--quiet' doesn't allow an argument\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // Only the start is compared, since more messages may follow the first.
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.arguments << "\n" << run.err;
    }
    // What could be compared is still told.
    EXPECT_EQ(rez("diff old.rez damaged.rez").out, "D textures/sky.DTX\nD textures/sun.DTX\n");
}

TEST_F(DiffCommandTest, SummaryOnATerminalOnly)
{
    std::vector<FileLayout> files;
    for (int i = 0; i < 1200; ++i)
        files.push_back({"f" + std::to_string(i), "DAT", std::to_string(i)});
    dir.write("many.rez", rezwriter::buildArchive(DirLayout{"", files, {}}));
    // The change at index 3 comes before the erase at 7, and erasing 7 doesn't move it, so the
    // files touched are f3 and f7. Of 1,200 files, one changed and one deleted leave 1,198 equal.
    files[3].data = "changed";
    files.erase(files.begin() + 7);
    files.push_back({"extra", "DAT", "x"});
    dir.write("edited.rez", rezwriter::buildArchive(DirLayout{"", files, {}}));

    // script gives the command a terminal for standard error; the lines
    // go to a file.
    const ToolRun run = runTool(
        dir, "script -qec " + shellQuoted(shellQuoted(REZ_PATH) + " diff many.rez edited.rez >lines") + " /dev/null");
    // The shell inside script creates "lines" before rez starts, so if it is missing the command
    // never ran, and the test is skipped rather than failed.
    if (!std::filesystem::exists(dir.file("lines")))
        GTEST_SKIP() << "no terminal to be had here: " << run.out << run.err;
    EXPECT_EQ(run.status, 1);
    // The terminal turns the line feed into carriage return and line feed. Status 1 above is that
    // of rez, which script passes on because of -e.
    EXPECT_EQ(run.out, "1 added, 1 deleted, 1 changed, 1,198 equal\r\n");
    EXPECT_EQ(readFile(dir.file("lines")), "M f3.DAT\nA extra.DAT\nD f7.DAT\n");

    // -q keeps even the terminal quiet.
    const ToolRun quiet = runTool(
        dir, "script -qec " + shellQuoted(shellQuoted(REZ_PATH) + " diff -q many.rez edited.rez") + " /dev/null");
    // Here standard output is the terminal too, so an empty output means neither lines nor a
    // summary.
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
}

TEST_F(DiffCommandTest, Help)
{
    // The text ends with its line feed, so an option added to the synopsis fails both checks below
    // until it is added here.
    const std::string synopsis
        = "rez diff [-q] [-s] [-i] [--match-case] [--json] [--extract DIR] OLD.rez NEW.rez [PATTERN...]\n";
    const ToolRun run = rez("diff --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: " + synopsis)) << run.out;
    // Also in the whole help, which the manual page is made from.
    EXPECT_NE(rez("--help").out.find(synopsis), std::string::npos);
}

TEST_F(DiffCommandTest, PathsDifferingInCaseAloneAreOneFile)
{
    // É and é, Š and š: letters Windows-1252 pairs, as a stack pairs them.
    dir.write("base.rez", rezwriter::buildArchive(DirLayout{
                              "", {{"readme", "TXT", "same"}},
                              {DirLayout{"caf\xE9", {{"\x9Aky", "DTX", "blue"}, {"sun", "DTX", "hot"}}, {}}}}));
    // sky changes from "blue" to "grey", which is equally long, so the M has to come from the
    // contents. Names and tags differ in case throughout, and the names are Windows-1252 bytes
    // while the expected output is UTF-8.
    dir.write("mod.rez", rezwriter::buildArchive(DirLayout{
                             "", {{"README", "txt", "same"}},
                             {DirLayout{"CAF\xC9", {{"\x8AKY", "DTX", "grey"}, {"SUN", "dtx", "hot"}}, {}}}}));
    // A pair is printed as the new archive spells it, a deleted file as the old one does. With
    // --match-case nothing pairs up, so all three files are told twice, as added and as deleted.
    const struct {
        const char *arguments;
        int status;
        const char *out;
    } cases[] = {
        {"diff base.rez mod.rez", 1, "M CAF\xC3\x89/\xC5\xA0KY.DTX\n"},
        {"diff -s base.rez mod.rez", 1, "= README.txt\nM CAF\xC3\x89/\xC5\xA0KY.DTX\n= CAF\xC3\x89/SUN.dtx\n"},
        // A pattern keeps its case unless -i: it chooses base's files alone.
        {"diff base.rez mod.rez 'caf\xC3\xA9'", 1, "D caf\xC3\xA9/\xC5\xA1ky.DTX\nD caf\xC3\xA9/sun.DTX\n"},
        {"diff -i base.rez mod.rez 'caf\xC3\xA9/*'", 1, "M CAF\xC3\x89/\xC5\xA0KY.DTX\n"},
        {"diff --match-case base.rez mod.rez", 1,
         "A README.txt\nA CAF\xC3\x89/\xC5\xA0KY.DTX\nA CAF\xC3\x89/SUN.dtx\nD readme.TXT\n"
         "D caf\xC3\xA9/\xC5\xA1ky.DTX\nD caf\xC3\xA9/sun.DTX\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.arguments;
    }
}

TEST_F(DiffCommandTest, JsonLinesParseBack)
{
    // Each line parsed by Python's own reader and printed field by field.
    const std::string parse = "python3 -c 'import json, sys\n"
                              "for line in sys.stdin:\n"
                              "    o = json.loads(line)\n"
                              "    print(repr(o[\"path\"]), o[\"change\"], o[\"old_size\"], o[\"new_size\"])'";
    const ToolRun run = runTool(dir, shellQuoted(REZ_PATH)
                                         + " diff -s --json old.rez new.rez | " + parse);
    // The status is Python's, the last command of the pipe, so 0 means each line was parsed; rez
    // itself would give 1 here.
    EXPECT_EQ(run.status, 0) << run.err;
    // A side that doesn't have the file gives null, printed as None, which differs from a size of
    // 0.
    EXPECT_EQ(run.out, "'readme.' same 5 5\n"
                       "'e\\x1b]0;x\\x07\\nz.DAT' added None 6\n"
                       "'textures/sun.DTX' modified 6 7\n"
                       "'textures/sky.DTX' same 4 4\n"
                       "'sounds/door.WAV' added None 5\n"
                       "'gone.TXT' deleted 3 None\n");
    // Nothing a terminal would act on, one object a line.
    const ToolRun raw = rez("diff --json old.rez new.rez");
    EXPECT_EQ(raw.out.find('\x1B'), std::string::npos);
    EXPECT_NE(raw.out.find("{\"path\": \"e\\u001b]0;x\\u0007\\u000az.DAT\", \"change\": \"added\", "
                           "\"old_size\": null, \"new_size\": 6}\n"),
              std::string::npos)
        << raw.out;
}

TEST_F(DiffCommandTest, ExtractRipsWhatNewAddedAndChanged)
{
    // A folder and a file from an earlier rip stand in the way: the folder must be used and the
    // file replaced.
    std::filesystem::create_directories(dir.file("out/textures"));
    dir.write("out/textures/sun.DTX", "an older rip");
    const ToolRun run = rez("diff -q --extract out old.rez new.rez");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    // Folders are listed along with files. readme. and textures/sky.DTX must be missing, as they
    // are equal in both archives.
    std::vector<std::string> ripped;
    for (const char *path : {"e\x1B]0;x\a\nz.DAT", "sounds", "sounds/door.WAV", "textures", "textures/sun.DTX"})
        ripped.push_back(dir.file("out/") + path);
    EXPECT_EQ(filesUnder(dir.file("out")), ripped);
    EXPECT_EQ(readFile(dir.file("out/e\x1B]0;x\a\nz.DAT")), "sneaky");
    EXPECT_EQ(readFile(dir.file("out/textures/sun.DTX")), "yellow!"); // replaced, as rez extract does
    EXPECT_EQ(readFile(dir.file("out/sounds/door.WAV")), "creak");

    // The same files a rip of NEW alone would write there, named alike.
    const ToolRun told = rez("diff --extract told old.rez new.rez");
    // The three files have 6, 7 and 5 bytes, which rounds to 0.0 MB. This message comes without a
    // terminal, unlike the summary of differences.
    EXPECT_EQ(told.err, "rez: ripped 3 files (0.0 MB) into told\n");
    rez("extract -q -C whole new.rez");
    for (const char *path : {"e\x1B]0;x\a\nz.DAT", "sounds/door.WAV", "textures/sun.DTX"})
        EXPECT_EQ(readFile(dir.file(std::string("told/") + path)), readFile(dir.file(std::string("whole/") + path)));
}

TEST_F(DiffCommandTest, CtrlCExitsWith130)
{
    // More lines than a pipe holds, into a pipe read only once it is full:
    // rez cannot be done before the interrupt comes, whatever it is doing.
    std::vector<FileLayout> files;
    // Each added file gives a line of some 43 bytes, about 170 KB in all, while a Linux pipe holds
    // 64 KiB by default.
    for (int i = 0; i < 4000; ++i)
        files.push_back({"a_rather_long_name_for_one_file_" + std::to_string(i), "DAT", "x"});
    dir.write("many.rez", rezwriter::buildArchive(DirLayout{"", files, {}}));

    // rez is started directly, with no shell between, so the signal goes to rez itself and the
    // status collected is its own.
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, lines[1], STDOUT_FILENO);
    // The child must not keep the read end: as long as it held one, it would count as a reader of
    // its own output.
    posix_spawn_file_actions_addclose(&actions, lines[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, dir.file("err").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string before = dir.file("old.rez"), after = dir.file("many.rez");
    char *const argv[] = {const_cast<char *>(REZ_PATH), const_cast<char *>("diff"), const_cast<char *>(before.c_str()),
                          const_cast<char *>(after.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, REZ_PATH, &actions, nullptr, argv, environ), 0);
    // The parent's write end is closed right after this. A read reports the end of a pipe only
    // when all write ends are gone, so the draining loop below would otherwise wait forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(lines[1]);

    const int capacity = ::fcntl(lines[0], F_GETPIPE_SZ);
    // The time limit turns a rez that never fills the pipe into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int waiting = 0;
    while (::ioctl(lines[0], FIONREAD, &waiting) == 0 && waiting < capacity
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // A full pipe means rez still has lines to write, so the interrupt meets it in the middle of
    // its work.
    EXPECT_EQ(waiting, capacity);
    ::kill(pid, SIGINT);
    char drain[4096];
    // Emptying the pipe frees a rez that is blocked in a write. The loop ends when rez has gone
    // and its write end with it.
    while (::read(lines[0], drain, sizeof drain) > 0) {
    }
    ::close(lines[0]);

    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // rez has to exit by itself with 130, which is 128 plus 2, the number of SIGINT. Dying of the
    // signal would look alike in a shell but fails here, and WEXITSTATUS has a meaning only after
    // a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_TRUE(readFile(dir.file("err")).ends_with("rez: interrupted\n")) << readFile(dir.file("err"));
}
