// The rez command as a shell user meets it: output, messages, exit statuses.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using namespace std::string_literals;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// googletest builds a new fixture for each test, so each test has a TempDir and a quarn.rez of its
// own and can add files without disturbing another. Commands run through the shell with paths
// relative to that folder.
class RezTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Five files and two entries that are not files, odd and loud, marked by the numbers 5 and
        // 7. Tests below rely on these counts, on the order and on the length of each content, as
        // list -l prints sizes and positions. The byte \xE9 is e-acute in Windows-1252 and is
        // expected back as UTF-8, C3 A9. readme has no type, so its path ends in a bare dot.
        const DirLayout layout{"",
                               {{"readme", "", "hello"}, {"odd", "", "", 5}},
                               {DirLayout{"textures",
                                          {{"sky", "DTX", "sky bytes"}},
                                          {DirLayout{"walls", {{"brick01", "DTX", "brick"}, {"caf\xE9", "PCX", "c"}}, {}}}},
                                DirLayout{"sounds", {{"door", "WAV", "door bytes"}, {"loud", "", "", 7}}, {}}}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(layout));
    }

    // Only the program's path is quoted. The arguments go to the shell as written, so a test can
    // use quotes, redirections and $(...) in them, and must itself quote a pattern that the shell
    // could expand.
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    // Runs `script` (with "$REZ" for rez) in a mount namespace of its own
    // where `mountOptions` mount a tmpfs at `folder`; nothing when this
    // machine cannot.
    std::optional<ToolRun> inOwnMount(const std::string &folder, const std::string &mountOptions,
                                      const std::string &script)
    {
        // The mount point has to exist before the inner shell mounts over it.
        fs::create_directories(dir.file(folder));
        // Status 99 is kept for a failed mount, so it cannot be mistaken for a status of rez. The
        // folder stands unquoted here, so callers pass plain names without spaces.
        const std::string inner = "mount -t tmpfs -o " + mountOptions + " tmpfs " + folder + " || exit 99; REZ="
                                  + shellQuoted(REZ_PATH) + "; " + script;
        // The script is quoted once more, so that the outer shell leaves $REZ and $? for the inner
        // one to expand. The mount goes away with its namespace, so a script has to look at the
        // folder itself, before it ends.
        const ToolRun run = runTool(dir, "unshare -m sh -c " + shellQuoted(inner));
        // Each script has to echo "status" followed by the status of rez. If the word is missing,
        // the script never got that far, for example because unshare was refused, and the caller
        // skips its test instead of failing.
        if (run.status == 99 || run.out.find("status") == std::string::npos)
            return std::nullopt;
        return run;
    }

    TempDir dir;
    std::string archive;
};

} // namespace

TEST_F(RezTest, ListPrintsThePathsExtractWrites)
{
    ToolRun run = rez("list quarn.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    // The plain list leaves out odd and loud, which extract would not write, and still ends with
    // status 0.
    EXPECT_EQ(run.out, "readme.\n"
                       "textures/sky.DTX\n"
                       "textures/walls/brick01.DTX\n"
                       "textures/walls/caf\xC3\xA9.PCX\n"
                       "sounds/door.WAV\n");
    EXPECT_EQ(run.err, "");

    run = rez("list -l quarn.rez 'textures/walls' '*.WAV'");
    EXPECT_EQ(run.status, 0) << run.err;
    // The second column is where the content starts in the archive: brick01 has 5 bytes at 153,
    // the next file 1 byte at 158, door follows at 159. A folder's name as a pattern chooses what
    // is in it.
    EXPECT_EQ(run.out, "          5         153 DTX  textures/walls/brick01.DTX\n"
                       "          1         158 PCX  textures/walls/caf\xC3\xA9.PCX\n"
                       "         10         159 WAV  sounds/door.WAV\n");

    // -l also shows what is not a file, in its folder.
    // -i: letters of either case.
    run = rez("list -i quarn.rez '*.dtx' TEXTURES/WALLS/CAF*");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "textures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/walls/caf\xC3\xA9.PCX\n");
    // Without -i the case counts, so '*.dtx' chooses nothing, and a pattern that chose nothing
    // makes the status 1.
    EXPECT_EQ(rez("list quarn.rez '*.dtx'").status, 1);

    run = rez("list --long quarn.rez");
    // An entry that is not a file has no content, so its size is 0 and its position is simply
    // where the 5 bytes of readme end.
    EXPECT_NE(run.out.find("  readme.\n          0         144      EntType05 at "), std::string::npos) << run.out;
    const auto loud = run.out.find(" sounds/EntType07 at ");
    ASSERT_NE(loud, std::string::npos) << run.out;
    // Checks that the line about loud ends in the remark: " (not a file)" is 13 characters before
    // the newline, and with the newline that makes 14.
    EXPECT_EQ(run.out.substr(run.out.find('\n', loud) - 13, 14), " (not a file)\n") << run.out;
}

TEST_F(RezTest, ExtractRipsIntoTheChosenFolder)
{
    ToolRun run = rez("extract -q -C out quarn.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    // With -q even the line about the entries left out is not printed, although this archive has
    // two of them.
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(readFile(dir.file("out/textures/walls/brick01.DTX")), "brick");
    EXPECT_EQ(readFile(dir.file("out/sounds/door.WAV")), "door bytes");
    EXPECT_EQ(readFile(dir.file("out/readme.")), "hello");

    // The current folder by default, only what the patterns choose; -v names each file.
    fs::create_directories(dir.file("here"));
    run = runTool(dir, "cd here && " + shellQuoted(REZ_PATH) + " extract -v ../quarn.rez '*.DTX'");
    EXPECT_EQ(run.status, 0) << run.err;
    // The star also matches across folders: '*.DTX' chooses brick01.DTX two folders down.
    EXPECT_EQ(run.out, "textures/sky.DTX\ntextures/walls/brick01.DTX\n");
    EXPECT_EQ(filesUnder(dir.file("here")).size(), 4u); // two folders, two files

    // Without -q, a line of summary on standard error (no progress: not a
    // terminal). A missing folder is made with the folders above it.
    run = rez("extract -C made/with/parents quarn.rez sounds");
    // loud is left out and told, but leaving out what is not a file is no failure, so the status
    // stays 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "rez: 1 entry that is not a file was left out\n"
                       "rez: ripped 1 file (0.0 MB) into made/with/parents\n");
    EXPECT_EQ(readFile(dir.file("made/with/parents/sounds/door.WAV")), "door bytes");

    // "-" is standard input, when that is a file.
    run = rez("extract -q -C fromstdin - < quarn.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("fromstdin/textures/sky.DTX")), "sky bytes");
}

TEST_F(RezTest, SummariesCountOneAndManyAndWriteNumbersAsTheLocaleDoes)
{
    // 1,001 files of 150 bytes (0.15 MB) and two entries that are not files.
    DirLayout many{"", {{"odd", "", "", 5}, {"odder", "", "", 6}}, {}};
    // 1001 is the least count here that shows a thousands separator with something after it. 1001
    // times 150 is 150,150 bytes, which rounds to 0.2 MB only when a megabyte is a million bytes;
    // with 1,048,576 it would be 0.1.
    for (int i = 0; i < 1001; ++i)
        many.files.push_back({"f" + std::to_string(i), "DAT", std::string(150, 'x')});
    dir.write("many.rez", rezwriter::buildArchive(many));
    // The locales are made here, from the system's sources, where it has them.
    fs::create_directories(dir.file("locales"));
    // Both locales must have been built: one failure makes the status nonzero, and the rows for
    // both are then passed over.
    const bool locales = runTool(dir, "localedef -c -i en_US -f UTF-8 locales/en_US.UTF-8 && "
                                      "localedef -c -i de_DE -f UTF-8 locales/de_DE.UTF-8").status == 0;
    const struct {
        const char *locale;
        const char *arguments;
        const char *err;
    } cases[] = {
        {"C", "many.rez", "rez: 2 entries that are not files were left out\nrez: ripped 1001 files (0.2 MB) into out\n"},
        {"POSIX", "many.rez f7.DAT", "rez: ripped 1 file (0.0 MB) into out\n"},
        {"C", "many.rez nothing", "rez: nothing: not found in the archive\n"},
        {"C", "quarn.rez readme.", "rez: ripped 1 file (0.0 MB) into out\n"},
        {"C", "quarn.rez", "rez: 2 entries that are not files were left out\nrez: ripped 5 files (0.0 MB) into out\n"},
        {"C", "quarn.rez sounds", "rez: 1 entry that is not a file was left out\nrez: ripped 1 file (0.0 MB) into out\n"},
        {"en_US.UTF-8", "many.rez", "rez: 2 entries that are not files were left out\nrez: ripped 1,001 files (0.2 MB) into out\n"},
        {"de_DE.UTF-8", "many.rez", "rez: 2 entries that are not files were left out\nrez: ripped 1.001 files (0,2 MB) into out\n"},
        // A locale that is not there is C's.
        {"xx_NOWHERE.UTF-8", "many.rez", "rez: 2 entries that are not files were left out\nrez: ripped 1001 files (0.2 MB) into out\n"},
    };
    for (const auto &c : cases) {
        // Only the names with an underscore need a locale that was built. The xx row stays in,
        // since it is about a locale that does not exist.
        if (!locales && std::string(c.locale).find('_') != std::string::npos && !std::string(c.locale).starts_with("xx"))
            continue;
        // Each row starts without the files that the row before it wrote.
        fs::remove_all(dir.file("out"));
        // LC_ALL overrides whatever locale settings the machine running the tests has, and LOCPATH
        // points the C library at the folder made above.
        const ToolRun run = runTool(dir, "LOCPATH=locales LC_ALL="s + c.locale + " " + shellQuoted(REZ_PATH)
                                             + " extract -C out " + c.arguments);
        EXPECT_EQ(run.err, c.err) << c.locale << " " << c.arguments;
    }
    // The skip comes last, so the rows that need no built locale have been checked by then, and a
    // failure among them still counts.
    if (!locales)
        GTEST_SKIP() << "no locale sources here (localedef failed): the locales' own numbers were not tried";
}

TEST_F(RezTest, ExistingFilesAreReplacedKeptOrSkippedAsAsked)
{
    // Each row meets the same two files already there, an edited door.WAV and a sky.png. sky.DTX
    // is not there beforehand, so it is written under every option. -k counts each existing file
    // as an error, while --skip-old-files passes over it silently with status 0.
    const struct {
        const char *options;
        int status;
        const char *err;
        const char *door;    // sounds/door.WAV afterwards, edited before
        const char *picture; // textures/sky.png afterwards, there before
    } cases[] = {
        {"", 1, "", "door bytes", nullptr}, // the picture tried, and "sky bytes" is no texture
        {"-k", 1, "rez: textures/sky.png: File exists\nrez: sounds/door.WAV: File exists\n", "my edit", "mine"},
        {"--keep-old-files", 1, "rez: textures/sky.png: File exists\nrez: sounds/door.WAV: File exists\n", "my edit",
         "mine"},
        {"--skip-old-files", 0, "", "my edit", "mine"},
    };
    // Numbers the output folders, so no row finds files of another.
    int run = 0;
    for (const auto &c : cases) {
        const std::string out = "out" + std::to_string(run++);
        fs::create_directories(dir.file(out + "/sounds"));
        fs::create_directories(dir.file(out + "/textures"));
        dir.write(out + "/sounds/door.WAV", "my edit");
        dir.write(out + "/textures/sky.png", "mine");
        // sounds is named first, yet the expected messages tell textures first: the order is that
        // of the archive, not of the arguments.
        const ToolRun ran = rez("extract -q --png "s + c.options + " -C " + out + " quarn.rez sounds textures/sky.DTX");
        EXPECT_EQ(ran.status, c.status) << c.options << ": " << ran.err;
        // A null picture also turns off the comparison of standard error, so the empty err in the
        // first row is no claim that nothing was said. That row is checked by its status and by
        // the files alone.
        if (c.picture) {
            EXPECT_EQ(ran.err, c.err) << c.options;
            EXPECT_EQ(readFile(dir.file(out + "/textures/sky.png")), c.picture) << c.options;
        }
        EXPECT_EQ(readFile(dir.file(out + "/sounds/door.WAV")), c.door) << c.options;
        EXPECT_EQ(readFile(dir.file(out + "/textures/sky.DTX")), "sky bytes") << c.options;
    }
}

TEST_F(RezTest, ExitStatusAndMessagesForEveryKindOfTrouble)
{
    dir.write("text.rez", "no archive at all");
    fs::create_directories(dir.file("folder.rez"));
    dir.write("plain", "a file where a folder should be");
    std::string damaged = rezwriter::buildArchive(DirLayout{"", {{"a", "DTX", "x"}}, {DirLayout{"lost", {}, {}}}});
    // With the last 10 bytes gone the archive still opens, but reading its folders runs past the
    // end. That is status 1 and a message, not the status 2 of a file that is no archive.
    damaged.resize(damaged.size() - 10);
    dir.write("damaged.rez", damaged);
    // Grows a copy of a good archive to 2,147,483,648 bytes, one more than a signed 32-bit number
    // holds, so that only its size can be the reason for the refusal. The shift is done in
    // uintmax_t because 1 << 31 does not fit an int.
    fs::resize_file(dir.write("big.rez", readFile(dir.file("quarn.rez"))), std::uintmax_t(1) << 31);
    const struct {
        const char *arguments;
        int status;
        // Only the start is compared, so a row may leave out the lines that follow, such as the
        // hint to try --help. An empty text matches anything, which leaves that row checking the
        // status alone.
        const char *err; // the start of what standard error says
    } cases[] = {
        {"list text.rez", 2, "rez: text.rez: not a Quarn REZ archive\n"},
        {"list /dev/null", 2, "rez: /dev/null: not a Quarn REZ archive\n"},
        {"extract -C out big.rez", 2, "rez: big.rez: larger than 2 GiB, which a REZ archive cannot be\n"},
        {"extract -C out text.rez", 2, "rez: text.rez: not a Quarn REZ archive\n"},
        {"list missing.rez", 1, "rez: missing.rez: No such file or directory\n"},
        {"list nofolder/missing.rez", 1, "rez: nofolder/missing.rez: No such file or directory\n"},
        {"list folder.rez", 1, "rez: folder.rez: Is a directory\n"},
        {"list damaged.rez", 1, "rez: damaged.rez: Read beyond end of file; going on with what was read before\n"},
        {"extract -C plain/below quarn.rez", 1, "rez: plain/below: Not a directory\n"},
        {"extract -C plain quarn.rez", 1, "rez: plain: Not a directory\n"},
        {"list quarn.rez nothing-like-this", 1, "rez: nothing-like-this: not found in the archive\n"},
        // An archive that cannot be read at any position is told plainly.
        {"list - < text.rez", 2, "rez: -: not a Quarn REZ archive\n"},
        {"list - < quarn.rez > /dev/null", 0, ""},
        {"cat quarn.rez | REZ list -", 1,
         "rez: -: the archive must be a file that can be read at any position, not a pipe; save it to a file first\n"},
        {"cat quarn.rez | REZ extract -C out /dev/stdin", 1,
         "rez: /dev/stdin: the archive must be a file that can be read at any position, not a pipe; save it to a "
         "file first\n"},
        {"", 64, "rez: missing operand\nTry 'rez --help'.\n"},
        {"dance quarn.rez", 64, "rez: unknown command 'dance'\nTry 'rez --help'.\n"},
        {"--frob list quarn.rez", 64, "rez: unknown option '--frob'\nTry 'rez --help'.\n"},
        {"list", 64, "rez: missing archive operand\nTry 'rez list --help'.\n"},
        // The option as given, wherever it stands.
        {"list -xl quarn.rez", 64, "rez: unknown option '-x'\n"},
        {"list -lx quarn.rez", 64, "rez: unknown option '-x'\n"},
        {"extract -qvZ quarn.rez", 64, "rez: unknown option '-Z'\n"},
        {"extract --frobnicate quarn.rez", 64, "rez: unknown option '--frobnicate'\n"},
        {"extract --quiet=yes quarn.rez", 64, "rez: option '--quiet' doesn't allow an argument\n"},
        {"extract quarn.rez -C", 64, "rez: option '-C' requires an argument\n"},
        {"extract quarn.rez -qC", 64, "rez: option '-C' requires an argument\n"},
        {"extract quarn.rez --directory", 64, "rez: option '--directory' requires an argument\n"},
        {"extract -C '' quarn.rez", 64, "rez: option -C needs a folder, not an empty name\n"},
        {"picture quarn.rez sky.DTX -o ''", 64, "rez: option -o needs a file, not an empty name\n"},
        // Keeping and skipping old files are two answers to one question.
        {"extract -k --skip-old-files -C out quarn.rez", 64, "rez: options -k and --skip-old-files cannot go together\n"},
    };
    for (const auto &c : cases) {
        std::string arguments = c.arguments;
        // A row containing "REZ " is a whole shell line, in which the three letters are replaced
        // by the quoted program. Any other row is just arguments for rez(). The search minds the
        // case, so quarn.rez does not match. The shell reports the last command of a pipe, which
        // is rez in these rows.
        const auto word = arguments.find("REZ ");
        const ToolRun run = word == std::string::npos
                                ? rez(arguments)
                                : runTool(dir, arguments.replace(word, 3, shellQuoted(REZ_PATH)));
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_TRUE(run.err.starts_with(c.err)) << c.arguments << "\n" << run.err;
    }
    // Several rows name out as their folder, and each must be refused before the folder is made. A
    // new row that really rips into out would break this check.
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST_F(RezTest, EachCommandRefusesTheOptionsOfTheOthers)
{
    // All commands' options are one table; each still knows only its own,
    // nor takes an abbreviation of another's.
    const struct {
        const char *arguments;
        const char *err; // the start of what standard error says
    } cases[] = {
        {"list -C out quarn.rez", "rez: unknown option '-C'\nTry 'rez list --help'.\n"},
        {"list --png quarn.rez", "rez: unknown option '--png'\nTry 'rez list --help'.\n"},
        {"extract -l quarn.rez", "rez: unknown option '-l'\nTry 'rez extract --help'.\n"},
        {"extract --output=x.png quarn.rez", "rez: unknown option '--output'\nTry 'rez extract --help'.\n"},
        {"picture -i quarn.rez textures/sky.DTX", "rez: unknown option '-i'\nTry 'rez picture --help'.\n"},
        {"picture --quiet quarn.rez textures/sky.DTX", "rez: unknown option '--quiet'\nTry 'rez picture --help'.\n"},
        {"sound --png quarn.rez sounds/door.WAV", "rez: unknown option '--png'\nTry 'rez sound --help'.\n"},
        {"sound --size 8 quarn.rez sounds/door.WAV", "rez: unknown option '--size'\nTry 'rez sound --help'.\n"},
        {"mount -v quarn.rez out", "rez: unknown option '-v'\nTry 'rez mount --help'.\n"},
        {"mount --dir out quarn.rez out", "rez: unknown option '--dir'\nTry 'rez mount --help'.\n"},
        {"diff -f quarn.rez quarn.rez", "rez: unknown option '-f'\nTry 'rez diff --help'.\n"},
        {"diff --tex sky.DTX quarn.rez quarn.rez", "rez: unknown option '--tex'\nTry 'rez diff --help'.\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, 64) << c.arguments;
        // Here the whole of standard error is compared, so the hint must name the help of the
        // command that was used, not the general one.
        EXPECT_EQ(run.err, c.err) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
    EXPECT_EQ(filesUnder(dir.path()).size(), 1u); // the archive alone
}

TEST_F(RezTest, SkippedEntriesAreToldAndTheRestRipped)
{
    // Four kinds of trouble beside one good folder: two entries with the same path, a colon in a
    // file name, and a folder named "..", whose file would land beside out if the name were
    // followed.
    const DirLayout layout{"",
                           {{"twin", "DAT", "first"}, {"twin", "DAT", "second"}, {"a:b", "DAT", "x"}},
                           {DirLayout{"..", {{"escape", "DAT", "x"}}, {}}, DirLayout{"fine", {{"ok", "DAT", "ok"}}, {}}}};
    dir.write("mixed.rez", rezwriter::buildArchive(layout));
    const ToolRun run = rez("extract -q -C out mixed.rez");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("rez: ..: its name is not a usable folder name\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rez: twin.DAT: an earlier entry of this rip has the same target\n"), std::string::npos);
    EXPECT_NE(run.err.find("rez: a:b.DAT: Cannot rip \"a:b.DAT\": its name holds \\, / or :\n"), std::string::npos);
    // Of two entries with one path the first wins, and the second is told and not written over it.
    EXPECT_EQ(readFile(dir.file("out/twin.DAT")), "first");
    EXPECT_EQ(readFile(dir.file("out/fine/ok.DAT")), "ok");
    // twin.DAT, the folder fine and ok.DAT. Nothing was made for the refused names.
    EXPECT_EQ(filesUnder(dir.file("out")).size(), 3u);
    // This is where out/../escape.DAT would have ended up.
    EXPECT_FALSE(fs::exists(dir.file("escape.DAT")));
}

TEST_F(RezTest, HelpTellsEveryOptionTheExitStatusesAndTheEscapes)
{
    const ToolRun overview = rez("--help");
    EXPECT_EQ(overview.status, 0);
    EXPECT_TRUE(overview.out.starts_with("Usage: rez list [-l] [-i] [-0 | --json] ARCHIVE [PATTERN...]\n"
                                         "  or:  rez extract [-C DIR] [-q] [-v] [-i] [-k] [--png] ARCHIVE [PATTERN...]\n"))
        << overview.out;
    const char *const told[] = {
        "\n  0    every chosen file", "\n  1    any was skipped", "\n  2    the file is not",
        "\n  64   a usage error",     "\n  130  interrupted",     "\\033 for ESC",
        "(\\302\\233 for U+009B)",  "[[]",                      "\"-\" reads it from standard input",
    };
    for (const char *text : told)
        EXPECT_NE(overview.out.find(text), std::string::npos) << text;

    // Each command's help names every option it takes, alone and in the whole.
    const struct {
        const char *command;
        std::vector<const char *> options;
    } commands[] = {
        {"list", {"-l, --long", "-0, --null", "    --json", "-h, --help"}},
        {"extract", {"-C, --directory DIR", "-q, --quiet", "-v, --verbose", "    --png", "-h, --help"}},
        {"picture", {"-o, --output FILE", "-h, --help"}},
    };
    for (const auto &c : commands) {
        const ToolRun own = rez(std::string(c.command) + " --help");
        EXPECT_EQ(own.status, 0);
        EXPECT_TRUE(own.out.starts_with("Usage: rez "s + c.command + " ")) << own.out;
        // The first line is cut off, because the whole help heads each command in its own way, as
        // checked next. The rest, from the newline on, must stand word for word in the whole help,
        // so the two texts cannot drift apart.
        const std::string body = own.out.substr(own.out.find('\n'));
        EXPECT_NE(overview.out.find("\n\nrez "s + c.command + ":\n  rez " + c.command + " "), std::string::npos);
        EXPECT_NE(overview.out.find(body), std::string::npos) << c.command;
        // The newline and two spaces tie the match to the start of an option's line, so a mention
        // within a sentence does not count. Options without a short form carry four more spaces,
        // which keep the column straight.
        for (const char *option : c.options)
            EXPECT_NE(own.out.find("\n  "s + option), std::string::npos) << c.command << " " << option;
    }
    EXPECT_NE(rez("extract --help").out.find("is created, with any missing folder"), std::string::npos);

    const ToolRun version = rez("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("rez (Quarn Ripper) ")) << version.out;
}

TEST_F(RezTest, DiskFillingUpStopsTheRunWithoutAHalfFile)
{
    // 3 MiB cannot fit the 1 MiB mount below, while the two files around it would. Only a run that
    // stops at the first full disk leaves after.DAT out.
    const std::string big(3 << 20, 'b');
    dir.write("big.rez", rezwriter::buildArchive(DirLayout{"", {{"small", "DAT", "s"}, {"big", "DAT", big}, {"after", "DAT", "a"}}, {}}));
    const auto run = inOwnMount("tiny", "size=1m", "\"$REZ\" extract -q -C tiny big.rez; echo status $?; ls -A tiny");
    if (!run)
        GTEST_SKIP() << "cannot mount a small file system here";
    // ls -A shows names that start with a dot as well, so a partly written file left under a
    // temporary name would appear here.
    EXPECT_EQ(run->out, "status 1\nsmall.DAT\n");
    EXPECT_NE(run->err.find("rez: big.DAT: No space left on device\n"), std::string::npos) << run->err;
    EXPECT_NE(run->err.find("rez: stopped: No space left on device\n"), std::string::npos) << run->err;
}

TEST_F(RezTest, DiskFillingUpUnderManyThreadsStopsEachWithoutAHalfFile)
{
    // 40 folders of 30 files of 8 KiB, 10 MB in all, into 2 MB: the disk
    // fills while threads rip folders side by side.
    DirLayout layout{"", {}, {}};
    for (int n = 0; n < 40; ++n) {
        DirLayout folder{"f" + std::to_string(n), {}, {}};
        // The content starts with n * 100 + i, different for each file as i stays below 100:
        // folder 3, file 7 starts with 307. Content that ended up in the wrong file would thus
        // show in the comparison with the whole rip.
        for (int i = 0; i < 30; ++i)
            folder.files.push_back({"file" + std::to_string(i), "DAT", std::to_string(n * 100 + i) + std::string(8192, '.')});
        layout.dirs.push_back(std::move(folder));
    }
    dir.write("many.rez", rezwriter::buildArchive(layout));
    // A rip with room enough serves as the reference. It must succeed, or the comparison below
    // would mean nothing, hence ASSERT.
    ASSERT_EQ(rez("extract -q -C whole many.rez").status, 0);
    // What -v told against what is there, and every file there against the whole rip.
    const auto run = inOwnMount("tiny", "size=2m",
                                "\"$REZ\" extract -v -C tiny many.rez > told; echo status $?; cd tiny;"
                                " find . -type f | sed 's,^./,,' | sort > ../there; sort ../told | diff - ../there && echo same;"
                                " find . -type f | while read f; do cmp -s \"$f\" \"../whole/$f\" || echo \"not whole: $f\"; done;"
                                " find . -name '.quarnrip*'");
    if (!run)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Nothing may follow "same": a file differing from the reference would add "not whole", and a
    // leftover .quarnrip file its own name. "same" itself means that the names -v told are exactly
    // the files there. Both lists are sorted first, because threads finish in no fixed order.
    EXPECT_EQ(run->out, "status 1\nsame\n");
    // No file is named here, since the one that first finds the disk full depends on how the
    // threads run.
    EXPECT_NE(run->err.find(": No space left on device\n"), std::string::npos) << run->err;
    EXPECT_NE(run->err.find("rez: stopped: No space left on device\n"), std::string::npos) << run->err;
}

TEST_F(RezTest, ReadOnlyFolderIsToldInTheSystemsWords)
{
    const auto run = inOwnMount("ro", "ro", "\"$REZ\" extract -C ro quarn.rez; echo status $?");
    if (!run)
        GTEST_SKIP() << "cannot mount a file system here";
    EXPECT_EQ(run->out, "status 1\n");
    // One line for the folder and no more: the run ends there instead of repeating the error for
    // each file.
    EXPECT_EQ(run->err, "rez: ro: Read-only file system\n");
}

TEST_F(RezTest, ControlCharactersInNamesAreEscapedWherePrinted)
{
    // Names that would retitle the terminal (OSC), clear it, forge a line
    // of their own, and the C1 controls that Windows-1252 bytes decode to;
    // refused and duplicate ones reach the error lines.
    const DirLayout layout{"",
                           {{"title\x1b]0;owned\x07", "DAT", "a"},
                            {"cr\rrez: /etc/shadow: forged", "DAT", "b"},
                            {"c1\x81\x8D\x8F\x90\x9D", "DAT", "c"},
                            {"clear", "\x1b[2J", "d"},
                            {"red\x1b[31m:", "DAT", "e"},
                            {"twin\x1b", "DAT", "f"},
                            {"twin\x1b", "DAT", "g"},
                            {"tab\there\\", "DAT", "h"}},
                           {DirLayout{"line\nbreak", {{"f", "DAT", "i"}}, {}}}};
    dir.write("hostile.rez", rezwriter::buildArchive(layout));

    // Finds bytes that a terminal could act on. The newline is allowed because it ends each line
    // of output; a newline within a name is covered by the exact comparison of the list below.
    const auto rawControl = [](const std::string &text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if ((byte < 0x20 && byte != '\n') || byte == 0x7F)
                return true;
            // U+0080 to U+009F are C2 80 to C2 9F in UTF-8. From C2 A0 on come printable
            // characters, which may pass.
            if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
                return true;
        }
        return false;
    };

    ToolRun run = rez("list hostile.rez");
    EXPECT_EQ(run.status, 1);
    // Five of the nine entries are listed. The other four, with a slash, colon or backslash in the
    // name or a path already taken, go to standard error, which also makes the status 1. Each byte
    // without a short escape is written in octal: U+0081 is C2 81, so \302\201.
    EXPECT_EQ(run.out, "title\\033]0;owned\\a.DAT\n"
                       "c1\\302\\201\\302\\215\\302\\217\\302\\220\\302\\235.DAT\n"
                       "clear.\\033[2J\n"
                       "twin\\033.DAT\n"
                       "line\\nbreak/f.DAT\n");
    EXPECT_NE(run.err.find("rez: cr\\rrez: /etc/shadow: forged.DAT: Cannot rip "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rez: red\\033[31m:.DAT: Cannot rip \"red\\033[31m:.DAT\": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rez: twin\\033.DAT: an earlier entry"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rez: tab\\there\\\\.DAT: "), std::string::npos) << run.err;

    run = rez("list -l hostile.rez 'clear*'");
    // The type column is escaped as well as the path. The three files before this one have a byte
    // each, which puts it at 142.
    EXPECT_EQ(run.out, "          1         142 \\033[2J clear.\\033[2J\n");

    // Every other way a name reaches the terminal: -v, the error lines of a
    // rip, the summary's folder, a pattern that chose nothing.
    const std::string runs[] = {
        "list hostile.rez",
        "list -l hostile.rez",
        "extract -v -C out hostile.rez",
        "extract -C \"$(printf 'out\\033]0;x\\007')\" hostile.rez 'c1*'",
        "list hostile.rez \"$(printf 'no\\033[2Jsuch')\"",
    };
    for (const std::string &arguments : runs) {
        run = rez(arguments);
        EXPECT_FALSE(rawControl(run.out)) << arguments << "\n" << run.out;
        EXPECT_FALSE(rawControl(run.err)) << arguments << "\n" << run.err;
        // Proves that the run printed an escaped name at all, without which the two checks above
        // would pass on empty output. find() gives npos where there is none, so the sum equals 2 *
        // npos, with the same wrap-around, when neither stream has one.
        EXPECT_NE(run.out.find("\\033") + run.err.find("\\033"), 2 * std::string::npos) << arguments;
    }
    // Escaping is for printing only: on disk the file has its name with the control characters in
    // it.
    EXPECT_EQ(readFile(dir.file("out/title\x1b]0;owned\x07.DAT")), "a");
}

TEST_F(RezTest, StandardOutputThatCannotBeWrittenIsAFailure)
{
    const char *const runs[] = {"list quarn.rez", "list -l quarn.rez", "extract -v -C out quarn.rez",
                                "--help", "extract --help", "--version"};
    // Every write to /dev/full fails as on a full disk. Output may be buffered and fail only when
    // it is flushed, so the short texts of --help and --version are tried too, not just the lists.
    for (const char *arguments : runs) {
        const ToolRun run = runTool(dir, "{ " + shellQuoted(REZ_PATH) + " " + arguments + " >/dev/full; }");
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_NE(run.err.find("rez: standard output: No space left on device\n"), std::string::npos)
            << arguments << "\n" << run.err;
    }
    // The rip itself went on.
    EXPECT_EQ(readFile(dir.file("out/sounds/door.WAV")), "door bytes");
}

TEST_F(RezTest, VerboseNamesOnlyTheFilesWritten)
{
    dir.write("three.rez", rezwriter::buildArchive(DirLayout{"", {{"a", "DAT", "a"}, {"b", "DAT", "b"}, {"c", "DAT", "c"}}, {}}));
    // A folder where b.DAT would go: that file fails, the others are written.
    fs::create_directories(dir.file("out/b.DAT/in the way"));
    const ToolRun run = rez("extract -v -C out three.rez");
    EXPECT_EQ(run.status, 1);
    // b.DAT is missing from what -v tells, so a name is printed for a file that was written, not
    // for one merely tried.
    EXPECT_EQ(run.out, "a.DAT\nc.DAT\n");
    EXPECT_EQ(run.err, "rez: b.DAT: Is a directory\n");
    EXPECT_EQ(readFile(dir.file("out/c.DAT")), "c");
}

TEST_F(RezTest, TexturesComeOutAsPictures)
{
    std::array<std::uint32_t, 256> palette{};
    // Colours are 0xRRGGBB. The texture is 2 x 1 pixels with indices 1 and 2, so the picture must
    // hold FF 80 00 and then 00 40 C0.
    palette[1] = 0xFF8000;
    palette[2] = 0x0040C0;
    const std::string texture = rezwriter::makeDtx(2, 1, palette, "\x01\x02");
    const DirLayout layout{"",
                           {{"sky", "DTX", texture}, {"empty", "DTX", rezwriter::makeDtx(0, 0, palette, "")},
                            {"note", "TXT", "not a picture"}},
                           {}};
    dir.write("pictures.rez", rezwriter::buildArchive(layout));

    ToolRun run = rez("picture pictures.rez sky.DTX");
    EXPECT_EQ(run.status, 0) << run.err;
    // convert decodes the picture to bare RGB bytes, so the test depends on the pixels and not on
    // how the PNG was packed. The s suffix keeps the zero bytes: as a plain C string the expected
    // text would end after two bytes.
    EXPECT_EQ(runTool(dir, "convert sky.png -depth 8 rgb:-").out, "\xFF\x80\x00\x00\x40\xC0"s);
    run = rez("picture pictures.rez sky.DTX -o elsewhere.png");
    EXPECT_EQ(run.status, 0) << run.err;
    // Without -o the picture takes the texture's name in the current folder. The option changes
    // where it goes, not what it holds.
    EXPECT_EQ(readFile(dir.file("elsewhere.png")), readFile(dir.file("sky.png")));

    const struct {
        const char *arguments;
        const char *err;
    } refusals[] = {
        {"picture pictures.rez note.TXT", "rez: note.TXT: not a DTX texture\n"},
        {"picture pictures.rez nowhere.DTX", "rez: nowhere.DTX: not found in the archive\n"},
        {"picture pictures.rez empty.DTX", "rez: empty.DTX: The texture has no pixels (0 x 0)\n"},
    };
    for (const auto &c : refusals) {
        run = rez(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
    // A missing texture name is a usage error, unlike a name that the archive does not have.
    EXPECT_EQ(rez("picture pictures.rez").status, 64);

    // Beside each ripped texture; one that cannot be a picture is told and
    // the rest goes on.
    run = rez("extract -q --png -C out pictures.rez");
    EXPECT_EQ(run.status, 1);
    // note.TXT goes unmentioned, because --png tries only the textures. empty.DTX is still ripped
    // as a file; just its picture fails.
    EXPECT_EQ(run.err, "rez: empty.png: The texture has no pixels (0 x 0)\n");
    EXPECT_EQ(readFile(dir.file("out/sky.DTX")), texture);
    EXPECT_EQ(runTool(dir, "convert out/sky.png -depth 8 rgb:-").out, "\xFF\x80\x00\x00\x40\xC0"s);
    EXPECT_TRUE(fs::exists(dir.file("out/empty.DTX")));
    EXPECT_FALSE(fs::exists(dir.file("out/empty.png")));
    EXPECT_FALSE(fs::exists(dir.file("out/note.png")));

    // A picture is a file of the rip like any other: the archive's own
    // ui/logo.png comes first, a later texture of the same path keeps the
    // first one's picture, and the archive itself is never replaced.
    const DirLayout clashes{"",
                            {{"logo", "DTX", texture}},
                            {DirLayout{"ui", {{"logo", "png", "the archive's own"}, {"logo", "DTX", texture}}, {}},
                             DirLayout{"sky", {{"day", "DTX", texture}, {"day", "DTX", "later, same path"}}, {}}}};
    fs::create_directories(dir.file("in"));
    // The archive lies in the folder it is ripped into, under the very name that the picture of
    // its own logo.DTX would take.
    dir.write("in/logo.png", rezwriter::buildArchive(clashes));
    const std::string archiveBefore = readFile(dir.file("in/logo.png"));
    run = rez("extract --png -v -C in in/logo.png");
    EXPECT_EQ(run.status, 1);
    // Four refusals. The picture of ui/logo.DTX finds its path taken by the archive's own file;
    // the second day.DTX loses both its own path and its picture's path to the first; the picture
    // of the root logo.DTX would replace the archive.
    EXPECT_EQ(run.err, "rez: ui/logo.png: an earlier entry of this rip has the same target\n"
                       "rez: sky/day.DTX: an earlier entry of this rip has the same target\n"
                       "rez: sky/day.png: an earlier entry of this rip has the same target\n"
                       "rez: logo.png: it is the archive itself\n");
    EXPECT_EQ(readFile(dir.file("in/logo.png")), archiveBefore);
    EXPECT_EQ(readFile(dir.file("in/ui/logo.png")), "the archive's own");
    // The content of the second day.DTX is no texture, so the right pixels here show that the
    // picture came from the first.
    EXPECT_EQ(runTool(dir, "convert in/sky/day.png -depth 8 rgb:-").out, "\xFF\x80\x00\x00\x40\xC0"s);
    // -v names pictures along with the files they come from, but none of the refused ones.
    // logo.DTX is there although its picture was refused.
    EXPECT_EQ(run.out, "logo.DTX\nui/logo.png\nui/logo.DTX\nsky/day.DTX\nsky/day.png\n");
}
