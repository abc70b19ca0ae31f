// rez list names each file as a rip of the whole archive writes it: the
// folders that merge, the names taken first, what is left out and why.

#include "archive/archivestack.h"
#include "export/bulkplan.h"
#include "tests/rez/jsonlines.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
using rezwriter::FileLayout;

namespace {

class RezListTest : public ::testing::Test {
protected:
    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
};

// What a rip's plan of the whole of `archives` (in load order) says rez list
// prints: each file to rip, every other file told with its reason, the
// patterns that chose nothing first and the directories left out last.
ToolRun fromPlan(const std::vector<std::string> &archives, const std::vector<std::string> &patterns,
                 LetterCase letterCase)
{
    std::vector<std::shared_ptr<const OpenArchive>> opened;
    for (const std::string &archive : archives)
        opened.push_back(openArchive(archive).archive);
    const ArchiveStack stack(std::move(opened));
    BulkPlan plan(stack.tree().root());
    ToolRun listing{0, {}, {}};
    for (const std::string &pattern : plan.select(patterns, letterCase))
        listing.err += "rez: " + pattern + ": not found in the archive\n";
    for (const BulkPlan::Item &item : plan.items())
        if (item.action == BulkPlan::Action::Rip)
            listing.out += plan.internalPath(item) + "\n";
        else if (item.action != BulkPlan::Action::NotAFile)
            listing.err += "rez: " + plan.internalPath(item) + ": " + plan.reasonFor(item) + "\n";
    for (const BulkProblem &refused : plan.refusedDirectories())
        listing.err += "rez: " + refused.path + ": " + refused.reason + "\n";
    listing.status = listing.err.empty() ? 0 : 1;
    return listing;
}

// A small tree whose few names meet often: files of one name, a file and a
// directory of one name ("a.b" is the file a.b and a directory), texts
// that cannot be folders, letters of two cases, entries that are not files.
DirLayout randomTree(std::mt19937 &random, int depth)
{
    static const char *const Names[] = {"a", "A", "b", "a.b", "b.c", "..", ".", "", "a/b", "c:", "x"};
    static const char *const Tags[] = {"", "b", "c", "b.c", "x/", "T"};
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    DirLayout tree{Names[pick(std::size(Names))], {}, {}};
    for (std::size_t files = pick(5); files > 0; --files)
        tree.files.push_back(FileLayout{Names[pick(std::size(Names))], Tags[pick(std::size(Tags))], "data",
                                        pick(10) == 0 ? 5 : 0});
    if (depth < 3)
        for (std::size_t dirs = pick(depth == 0 ? 6 : 4); dirs > 0; --dirs)
            tree.dirs.push_back(randomTree(random, depth + 1));
    return tree;
}

} // namespace

TEST_F(RezListTest, FoldersMergeAndTheFirstOfANameKeepsIt)
{
    const DirLayout layout{"",
                           {{"a", "b", "the file a.b"}, {"readme", "", "r"}},
                           {DirLayout{"a.b", {{"lost", "T", "l"}}, {}},
                            DirLayout{"twin", {{"one", "T", "1"}, {"x", "T", "x"}}, {}},
                            DirLayout{"twin", {{"two", "T", "2"}, {"x", "T", "x again"}}, {DirLayout{"sub", {{"s", "T", "s"}}, {}}}},
                            DirLayout{"..", {{"escape", "T", "e"}}, {}},
                            DirLayout{"Twin", {{"case", "T", "c"}}, {}},
                            DirLayout{"empty", {}, {}}}};
    dir.write("hostile.rez", rezwriter::buildArchive(layout));
    const struct {
        const char *arguments;
        int status;
        const char *out;
        const char *err;
    } cases[] = {
        // The two directories "twin" are one folder, in the order of the
        // walk; the directory "a.b" comes after the file of its name.
        {"", 1, "a.b\nreadme.\ntwin/one.T\ntwin/x.T\ntwin/two.T\ntwin/sub/s.T\nTwin/case.T\n",
         "rez: twin/x.T: an earlier entry of this rip has the same target\n"
         "rez: ..: its name is not a usable folder name\n"
         "rez: a.b: an earlier file of this rip has the same name\n"},
        // Patterns that chose nothing come first; what is left out is told
        // where a pattern chooses it.
        {"'twin/*' nothing ..", 1, "twin/one.T\ntwin/x.T\ntwin/two.T\ntwin/sub/s.T\n",
         "rez: nothing: not found in the archive\n"
         "rez: twin/x.T: an earlier entry of this rip has the same target\n"
         "rez: ..: its name is not a usable folder name\n"},
        {"a.b", 1, "a.b\n", "rez: a.b: an earlier file of this rip has the same name\n"},
        {"a.b/lost.T", 1, "", "rez: a.b/lost.T: not found in the archive\n"},
        {"-i 'TWIN/S*'", 0, "twin/sub/s.T\n", ""},
        {"-i TWIN", 1, "twin/one.T\ntwin/x.T\ntwin/two.T\ntwin/sub/s.T\nTwin/case.T\n",
         "rez: twin/x.T: an earlier entry of this rip has the same target\n"},
        // A folder with nothing in it is still there to be named.
        {"empty", 0, "", ""},
    };
    for (const auto &c : cases) {
        const ToolRun run = rez(std::string("list hostile.rez ") + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.out, c.out) << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
}

TEST_F(RezListTest, AFolderPathTooLongToMakeIsLeftOutWithAllBelowIt)
{
    // 103 directories of 40 letters: the last one's path passes PATH_MAX.
    const std::string name(40, 'd');
    DirLayout root{"", {}, {}};
    DirLayout *at = &root;
    for (int level = 0; level < 103; ++level) {
        at->dirs.push_back(DirLayout{name, {{"f", "T", "x"}}, {}});
        at = &at->dirs.back();
    }
    dir.write("deep.rez", rezwriter::buildArchive(root));
    const ToolRun run = rez("list deep.rez");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 99);
    EXPECT_TRUE(run.out.ends_with("/f.T\n"));
    // The message holds the path's first 100 bytes, "..." and the text.
    const std::string start = name + "/" + name + "/" + name.substr(0, 18);
    EXPECT_EQ(run.err, "rez: " + start + "..." + name + ": its path is too long\n");

    // A pattern chooses it by the path it is told by, though that path
    // leaves the folders on its way at its 100th byte.
    const ToolRun chosen = rez("list deep.rez '" + start + "...*'");
    EXPECT_EQ(chosen.status, 1);
    EXPECT_EQ(chosen.out, "");
    EXPECT_EQ(chosen.err, run.err);
}

TEST_F(RezListTest, EveryTreeIsListedAsAPlanOfItsWholeRipSaysAndNothingKept)
{
    // Random trees, and random pairs in load order, against the plan of a
    // whole rip: the rule the listing must follow without making one.
    std::mt19937 random(20240607);
    const struct {
        std::vector<std::string> patterns;
        const char *options;
    } choices[] = {{{}, ""}, {{"a*"}, ""}, {{"*.b", "zz"}, ""}, {{"A/?", "a.b"}, "-i"}, {{"*/a.b*", ".."}, "-i"}};
    for (int round = 0; round < 60; ++round) {
        const bool stacked = round % 3 == 2;
        std::vector<std::string> archives{dir.write("one.rez", rezwriter::buildArchive(randomTree(random, 0)))};
        if (stacked)
            archives.push_back(dir.write("two.rez", rezwriter::buildArchive(randomTree(random, 0))));
        for (const auto &choice : choices) {
            std::string arguments = std::string("list ") + choice.options + " one.rez";
            if (stacked)
                arguments += " -a two.rez";
            for (const std::string &pattern : choice.patterns)
                arguments += " " + shellQuoted(pattern);
            const ToolRun run = rez(arguments);
            const ToolRun planned = fromPlan(
                archives, choice.patterns, std::string(choice.options) == "-i" ? LetterCase::Ignore : LetterCase::Exact);
            ASSERT_EQ(run.out, planned.out) << "round " << round << ": " << arguments;
            ASSERT_EQ(run.err, planned.err) << "round " << round << ": " << arguments;
            ASSERT_EQ(run.status, planned.status) << "round " << round << ": " << arguments;
        }
    }
}

TEST_F(RezListTest, NulEndedAndJsonListExactlyWhatTheLinesList)
{
    // The same random trees and stacks: each form lists the plan's files,
    // in its order, and tells the same on standard error.
    std::mt19937 random(20250103);
    const std::vector<std::string> choices[] = {{}, {"a*"}, {"*.b", "zz"}};
    for (int round = 0; round < 20; ++round) {
        const bool stacked = round % 2 == 1;
        std::vector<std::string> archives{dir.write("one.rez", rezwriter::buildArchive(randomTree(random, 0)))};
        if (stacked)
            archives.push_back(dir.write("two.rez", rezwriter::buildArchive(randomTree(random, 0))));
        for (const auto &patterns : choices) {
            std::string arguments = " one.rez";
            if (stacked)
                arguments += " -a two.rez";
            for (const std::string &pattern : patterns)
                arguments += " " + shellQuoted(pattern);
            SCOPED_TRACE("round " + std::to_string(round) + ":" + arguments);
            const ToolRun planned = fromPlan(archives, patterns, LetterCase::Exact);
            const ToolRun nul = rez("list -0" + arguments);
            const ToolRun json = rez("list --json" + arguments);
            std::string fromNul, fromJson;
            for (const std::string &record : nulEnded(nul.out))
                fromNul += record + "\n";
            for (const JsonObject &object : readJsonLines(json.out)) {
                ASSERT_FALSE(object.empty());
                ASSERT_EQ(object.front().first, "path");
                fromJson += std::get<std::string>(object.front().second) + "\n";
            }
            ASSERT_EQ(fromNul, planned.out);
            ASSERT_EQ(fromJson, planned.out);
            ASSERT_EQ(nul.err, planned.err);
            ASSERT_EQ(json.err, planned.err);
            ASSERT_EQ(nul.status, planned.status);
            ASSERT_EQ(json.status, planned.status);
        }
    }
}
