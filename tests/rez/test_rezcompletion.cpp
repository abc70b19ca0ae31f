// rez's bash completion as bash runs it: the script sourced in a bash of
// no start-up files, _rez driven through COMP_WORDS and COMP_CWORD, and
// what it leaves in COMPREPLY.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

class RezCompletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (runTool(dir, "bash --version").status != 0)
            GTEST_SKIP() << "no bash here";
        // Names with spaces and a newline, in folders of two levels.
        dir.write("game.rez",
                  rezwriter::buildArchive(
                      {"",
                       {{"read me", "", "r"}, {"readme", "TXT", "r"}, {"new\nline", "TXT", "n"}},
                       {DirLayout{"textures", {{"sky", "DTX", "s"}}, {DirLayout{"walls", {{"brick 01", "DTX", "b"}}, {}}}},
                        DirLayout{"my sounds", {{"door", "WAV", "d"}}, {}}}}));
        dir.write("Patch.REZ", rezwriter::buildArchive(
                                   {"", {{"extra", "DAT", "e"}}, {DirLayout{"textures", {{"moon", "DTX", "m"}}, {}}}}));
        dir.write("notes.txt", "not an archive");
        fs::create_directories(dir.file("mods"));
        dir.write("mods/mod.Rez", rezwriter::buildArchive({"", {{"x", "T", "x"}}, {}}));
    }

    struct Completion {
        std::vector<std::string> replies; // sorted
        bool nospace = false;             // a folder: no space after it
        std::string err;
    };

    // Completes the last of `words` (the words after "rez", as bash splits
    // and keeps them, quotes and backslashes included). compopt, which
    // works only under readline, tells what it is asked on standard error
    // (by a descriptor of its own, which the script's 2>/dev/null leaves).
    Completion complete(const std::vector<std::string> &words)
    {
        std::string script = "source " + shellQuoted(REZ_COMPLETION_PATH)
                             + "; exec 3>&2; compopt() { printf 'compopt %s\\n' \"$*\" >&3; }; COMP_WORDS=("
                             + shellQuoted(REZ_PATH);
        for (const std::string &word : words)
            script += " " + shellQuoted(word);
        script += "); COMP_CWORD=" + std::to_string(words.size()) + "; _rez; printf '%s\\0' \"${COMPREPLY[@]}\"";
        // The test's folder is the home folder, for "~/".
        script = "HOME=" + shellQuoted(dir.path()) + "; " + script;
        const ToolRun run = runTool(dir, "bash --norc --noprofile -c " + shellQuoted(script));
        EXPECT_EQ(run.status, 0) << run.err;
        Completion completion;
        for (std::size_t from = 0; from < run.out.size();) {
            const std::size_t end = run.out.find('\0', from);
            completion.replies.push_back(run.out.substr(from, end - from));
            from = end + 1;
        }
        std::erase(completion.replies, std::string()); // printf's one round for no reply
        std::sort(completion.replies.begin(), completion.replies.end());
        completion.nospace = run.err.find("compopt -o nospace") != std::string::npos;
        completion.err = run.err;
        return completion;
    }

    TempDir dir;
};

using Replies = std::vector<std::string>;

} // namespace

TEST_F(RezCompletionTest, CommandsAndEachCommandsOwnOptions)
{
    const Replies commands = complete({""}).replies;
    for (const char *command : {"list", "extract", "cat", "picture", "sound", "mount", "diff", "grep", "--help", "--version"})
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
    EXPECT_EQ(complete({"l"}).replies, Replies{"list"});
    EXPECT_EQ(complete({"mo"}).replies, Replies{"mount"});

    const Replies listOptions = complete({"list", "-"}).replies;
    for (const char *option : {"-l", "--long", "-0", "--null", "--json", "--shadowed", "-a", "--add", "-i",
                               "--ignore-case", "-h", "--help"})
        EXPECT_NE(std::find(listOptions.begin(), listOptions.end(), option), listOptions.end()) << option;
    // Another command's options are not offered.
    EXPECT_EQ(std::find(listOptions.begin(), listOptions.end(), "--png"), listOptions.end());
    EXPECT_EQ(complete({"list", "--s"}).replies, Replies{"--shadowed"});
    EXPECT_EQ(complete({"extract", "game.rez", "--skip"}).replies, Replies{"--skip-old-files"});
    EXPECT_EQ(complete({"picture", "--te"}).replies, Replies{"--texture"});
    EXPECT_EQ(complete({"frobnicate", "-"}).replies, Replies{});

    const ToolRun registered = runTool(dir, "bash --norc --noprofile -c " + shellQuoted("source " + shellQuoted(REZ_COMPLETION_PATH)
                                                                                      + "; complete -p rez"));
    EXPECT_EQ(registered.out, "complete -F _rez rez\n");
}

TEST_F(RezCompletionTest, ArchivesFoldersAndTheValuesOfOptions)
{
    const struct {
        std::vector<std::string> words;
        Replies replies;
    } cases[] = {
        // ARCHIVE: *.rez of any case, and the folders that may hold one.
        {{"list", ""}, {"Patch.REZ", "game.rez", "mods"}},
        {{"list", "-l", "g"}, {"game.rez"}},
        {{"extract", "mods/"}, {"mods/mod.Rez"}},
        {{"list", "game.rez", "-a", ""}, {"Patch.REZ", "game.rez", "mods"}},
        {{"list", "game.rez", "--add", "P"}, {"Patch.REZ"}},
        {{"diff", "game.rez", ""}, {"Patch.REZ", "game.rez", "mods"}},
        // A folder for -C and a mount point; any file for -o; nothing for a number.
        {{"extract", "-C", ""}, {"mods"}},
        {{"mount", "game.rez", ""}, {"mods"}},
        {{"mount", "game.rez", "mods", ""}, {}},
        {{"picture", "game.rez", "textures/sky.DTX", "-o", "n"}, {"notes.txt"}},
        {{"picture", "--size", ""}, {}},
        {{"grep", ""}, {}}, // a pattern: nothing to offer
        {{"grep", "sky", "g"}, {"game.rez"}},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const std::string &word : c.words)
            line += " '" + word + "'";
        EXPECT_EQ(complete(c.words).replies, c.replies) << "rez" << line;
    }
}

TEST_F(RezCompletionTest, PathsInsideTheArchiveOneFolderAtATime)
{
    const struct {
        std::vector<std::string> words;
        Replies replies;
        bool nospace; // a folder among them
    } cases[] = {
        {{"list", "game.rez", ""}, {"my sounds/", "new\nline.TXT", "read me.", "readme.TXT", "textures/"}, true},
        {{"list", "game.rez", "tex"}, {"textures/"}, true},
        {{"grep", "-i", "sky", "game.rez", "tex"}, {"textures/"}, true},
        {{"list", "~/game.rez", "tex"}, {"textures/"}, true},
        {{"list", "game.rez", "textures/"}, {"textures/sky.DTX", "textures/walls/"}, true},
        {{"extract", "game.rez", "textures/walls/b"}, {"textures/walls/brick 01.DTX"}, false},
        {{"list", "game.rez", "read"}, {"read me.", "readme.TXT"}, false},
        // The word as typed: a backslash before a space, an open quote.
        {{"list", "game.rez", "my\\ s"}, {"my sounds/"}, true},
        {{"list", "game.rez", "\"my s"}, {"my sounds/"}, true},
        {{"list", "game.rez", "'textures/walls/brick 0"}, {"textures/walls/brick 01.DTX"}, false},
        // Options between, taken with their values; the paths of the stack.
        {{"extract", "-C", "out", "-q", "game.rez", "-a", "Patch.REZ", "textures/"},
         {"textures/moon.DTX", "textures/sky.DTX", "textures/walls/"}, true},
        {{"list", "-a", "Patch.REZ", "game.rez", "e"}, {"extra.DAT"}, false},
        {{"sound", "game.rez", "my\\ sounds/"}, {"my sounds/door.WAV"}, false},
        // diff: the paths of NEW.
        {{"diff", "game.rez", "Patch.REZ", "e"}, {"extra.DAT"}, false},
        // Nothing to list from: no archive, or not one.
        {{"list", "missing.rez", ""}, {}, false},
        {{"list", "notes.txt", ""}, {}, false},
        {{"list", "game.rez", "nothing"}, {}, false},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const std::string &word : c.words)
            line += " [" + word + "]";
        const Completion completion = complete(c.words);
        EXPECT_EQ(completion.replies, c.replies) << "rez" << line;
        EXPECT_EQ(completion.nospace, c.nospace) << "rez" << line << "\n" << completion.err;
    }
}
