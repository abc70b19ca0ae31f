// rez list for scripts: -0 (names raw, each ended by a NUL) and --json
// (JSON Lines) list what the lines list, read back as a script reads them.

#include "tests/rez/jsonlines.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using namespace std::string_literals;
using rezwriter::DirLayout;

namespace {

// The archives' names hold a backslash, a tab and a byte that is not UTF-8.
const std::string BaseName = "back\\slash.rez";
const std::string ModName = "mod\tone\xFF.rez";
// As JSON has it, which must be UTF-8: the byte becomes U+FFFD.
const std::string ModNameInJson = "mod\tone\xEF\xBF\xBD.rez";

class RezListForScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names with escapes, C1 controls, DEL, quotes, accents (a tag too),
        // a newline in a file's name and in a directory's; an entry that is
        // not a file and a duplicate, which no form lists.
        dir.write(BaseName,
                  rezwriter::buildArchive(
                      {"",
                       {{"esc\x1b[31m", "DAT", "e"},
                        {"new\nline", "TXT", "nl"},
                        {"caf\xE9", "\xE9t", "cafe"},
                        {"say \"hi\"", "DAT", "q"},
                        {"c1\x81\x9D\x7F\x01", "DAT", "c1 bytes"},
                        {"odd", "", "", 5},
                        {"twin", "DAT", "1"},
                        {"twin", "DAT", "2"}},
                       {DirLayout{"line\nbreak", {{"tab\there", "DAT", "tab"}}, {}},
                        DirLayout{"sky", {{"sun", "DTX", "base sun"}}, {}}}}));
        // Over it: one file of the base replaced by a name of other case, one added.
        dir.write(ModName, rezwriter::buildArchive(
                               {"", {{"SAY \"HI\"", "dat", "mod says"}}, {DirLayout{"sky", {{"moon", "DTX", "mod moon"}}, {}}}}));
    }

    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
};

// One file as each form tells it.
struct Listed {
    std::string path; // raw UTF-8: -0 and --json
    std::string line; // escaped: rez list
    std::int64_t size;
    std::string tag;
    std::string archive; // as given
};

const std::string &stringOf(const JsonObject &object, const std::string &key)
{
    static const std::string none = "(none)";
    for (const auto &[name, value] : object)
        if (name == key && std::holds_alternative<std::string>(value))
            return std::get<std::string>(value);
    return none;
}

std::int64_t numberOf(const JsonObject &object, const std::string &key)
{
    for (const auto &[name, value] : object)
        if (name == key && std::holds_alternative<std::int64_t>(value))
            return std::get<std::int64_t>(value);
    return -1;
}

std::vector<std::string> keysOf(const JsonObject &object)
{
    std::vector<std::string> keys;
    for (const auto &member : object)
        keys.push_back(member.first);
    return keys;
}

std::vector<std::string> linesOf(const std::string &output)
{
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < output.size();) {
        const std::size_t end = output.find('\n', from);
        lines.push_back(output.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// The size and position columns of a line of rez list -l.
std::pair<std::int64_t, std::int64_t> columnsOf(const std::string &line)
{
    return {std::stoll(line.substr(0, 11)), std::stoll(line.substr(12, 11))};
}

} // namespace

TEST_F(RezListForScriptsTest, EachFormListsTheFilesOfTheLinesInTheirOrder)
{
    const Listed base[] = {
        {"esc\x1b[31m.DAT", "esc\\033[31m.DAT", 1, "DAT", BaseName},
        {"new\nline.TXT", "new\\nline.TXT", 2, "TXT", BaseName},
        {"caf\xC3\xA9.\xC3\xA9t", "caf\xC3\xA9.\xC3\xA9t", 4, "\xC3\xA9t", BaseName},
        {"say \"hi\".DAT", "say \"hi\".DAT", 1, "DAT", BaseName},
        {"c1\xC2\x81\xC2\x9D\x7F\x01.DAT", "c1\\302\\201\\302\\235\\177\\001.DAT", 8, "DAT", BaseName},
        {"twin.DAT", "twin.DAT", 1, "DAT", BaseName},
        {"line\nbreak/tab\there.DAT", "line\\nbreak/tab\\there.DAT", 3, "DAT", BaseName},
        {"sky/sun.DTX", "sky/sun.DTX", 8, "DTX", BaseName},
    };
    const std::string quotedBase = shellQuoted(BaseName);
    const ToolRun lines = rez("list " + quotedBase);
    ASSERT_EQ(lines.status, 1); // the second twin is told
    EXPECT_EQ(lines.err, "rez: twin.DAT: an earlier entry of this rip has the same target\n");
    std::string expectedLines;
    for (const Listed &file : base)
        expectedLines += file.line + "\n";
    EXPECT_EQ(lines.out, expectedLines);

    const ToolRun longLines = rez("list -l " + quotedBase);
    const ToolRun json = rez("list --json " + quotedBase);
    const ToolRun nul = rez("list -0 " + quotedBase);
    for (const ToolRun *run : {&json, &nul}) {
        EXPECT_EQ(run->status, lines.status);
        EXPECT_EQ(run->err, lines.err);
    }

    const std::vector<JsonObject> objects = readJsonLines(json.out);
    const std::vector<std::string> records = nulEnded(nul.out);
    ASSERT_EQ(objects.size(), std::size(base)) << json.out;
    ASSERT_EQ(records.size(), std::size(base));
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> columns; // by line, of -l
    for (const std::string &line : linesOf(longLines.out))
        if (!line.ends_with(" (not a file)"))
            columns[line.substr(line.find_first_not_of(' ', 29))] = columnsOf(line);
    for (std::size_t i = 0; i < std::size(base); ++i) {
        const Listed &file = base[i];
        const JsonObject &object = objects[i];
        SCOPED_TRACE(file.line);
        EXPECT_EQ(keysOf(object), (std::vector<std::string>{"path", "size", "position", "tag", "archive"}));
        EXPECT_EQ(stringOf(object, "path"), file.path);
        EXPECT_EQ(numberOf(object, "size"), file.size);
        ASSERT_TRUE(columns.contains(file.line)) << longLines.out;
        EXPECT_EQ(numberOf(object, "size"), columns[file.line].first);
        EXPECT_EQ(numberOf(object, "position"), columns[file.line].second);
        EXPECT_EQ(stringOf(object, "tag"), file.tag);
        EXPECT_EQ(stringOf(object, "archive"), file.archive);
        EXPECT_EQ(records[i], file.path);
    }
    // Each control character as \u00XX, the quotes and the archive's backslash escaped.
    EXPECT_NE(json.out.find("{\"path\":\"esc\\u001b[31m.DAT\",\"size\":1,"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"path\":\"c1\\u0081\\u009d\\u007f\\u0001.DAT\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"path\":\"say \\\"hi\\\".DAT\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"archive\":\"back\\\\slash.rez\"}\n"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find('\x1b'), std::string::npos);

    // -l -0: the records of -l, names raw, the entry that is not a file too.
    const std::vector<std::string> longRecords = nulEnded(rez("list -l -0 " + quotedBase).out);
    const std::vector<std::string> longLineList = linesOf(longLines.out);
    ASSERT_EQ(longRecords.size(), longLineList.size());
    EXPECT_EQ(longRecords[1], longLineList[1].substr(0, 29) + "new\nline.TXT");
    EXPECT_EQ(longRecords[2], longLineList[2].substr(0, 29) + "caf\xC3\xA9.\xC3\xA9t");
    EXPECT_TRUE(longRecords[5].ends_with(" (not a file)")) << longRecords[5];
}

TEST_F(RezListForScriptsTest, AStackNamesTheArchiveAsGivenThatHoldsEachFile)
{
    const std::string stack = shellQuoted(BaseName) + " -a " + shellQuoted(ModName);
    const ToolRun lines = rez("list " + stack);
    const ToolRun json = rez("list --json " + stack);
    const ToolRun nul = rez("list --null " + stack);
    EXPECT_EQ(json.status, lines.status);
    EXPECT_EQ(json.err, lines.err);
    EXPECT_EQ(nul.err, lines.err);

    const std::map<std::string, std::string> archiveOf = {
        {"SAY \"HI\".dat", ModNameInJson}, {"sky/moon.DTX", ModNameInJson}, {"sky/sun.DTX", BaseName}, {"twin.DAT", BaseName}};
    const std::vector<JsonObject> objects = readJsonLines(json.out);
    const std::vector<std::string> records = nulEnded(nul.out);
    const std::vector<std::string> listed = linesOf(lines.out);
    ASSERT_EQ(objects.size(), listed.size());
    ASSERT_EQ(records.size(), listed.size());
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string &path = stringOf(objects[i], "path");
        paths.push_back(path);
        EXPECT_EQ(records[i], path);
        if (const auto known = archiveOf.find(path); known != archiveOf.end()) {
            EXPECT_EQ(stringOf(objects[i], "archive"), known->second) << path;
        }
    }
    // The mod's file in the place of the one it replaces, its own added in its folder.
    EXPECT_NE(std::find(paths.begin(), paths.end(), "SAY \"HI\".dat"), paths.end()) << lines.out;
    EXPECT_EQ(std::find(paths.begin(), paths.end(), "say \"hi\".DAT"), paths.end()) << lines.out;
    EXPECT_NE(std::find(paths.begin(), paths.end(), "sky/moon.DTX"), paths.end()) << lines.out;
    // The tab escaped in JSON.
    EXPECT_NE(json.out.find("\"archive\":\"mod\\u0009one\xEF\xBF\xBD.rez\"}\n"), std::string::npos) << json.out;

    // --shadowed: what the mod replaces, and by which archive.
    const ToolRun shadowed = rez("list --shadowed --json " + stack);
    EXPECT_EQ(shadowed.status, 0) << shadowed.err;
    const std::vector<JsonObject> replaced = readJsonLines(shadowed.out);
    ASSERT_EQ(replaced.size(), 1u) << shadowed.out;
    EXPECT_EQ(keysOf(replaced[0]),
              (std::vector<std::string>{"path", "size", "position", "tag", "archive", "replacedBy"}));
    EXPECT_EQ(stringOf(replaced[0], "path"), "say \"hi\".DAT");
    EXPECT_EQ(stringOf(replaced[0], "archive"), BaseName);
    EXPECT_EQ(stringOf(replaced[0], "replacedBy"), ModNameInJson);
    EXPECT_EQ(rez("list --shadowed -0 " + stack).out, "say \"hi\".DAT\t" + BaseName + "\t" + ModName + "\0"s);
}

TEST_F(RezListForScriptsTest, FormsThatCannotGoTogetherAreUsageErrors)
{
    const std::pair<const char *, const char *> cases[] = {
        {"list --json -0 x.rez", "rez: options --json and -0 cannot go together\n"},
        {"list -l --json x.rez", "rez: options --json and -l cannot go together\n"},
        {"list --json=yes x.rez", "rez: option '--json' doesn't allow an argument\n"},
        {"extract -0 x.rez", "rez: unknown option '-0'\n"},
    };
    for (const auto &[arguments, err] : cases) {
        const ToolRun run = rez(arguments);
        EXPECT_EQ(run.status, 64) << arguments;
        EXPECT_TRUE(run.err.starts_with(err)) << arguments << "\n" << run.err;
        EXPECT_EQ(run.out, "") << arguments;
    }
}
