/*
 * Writes small archives to a temporary directory, opens them as a stack and asks for all versions
 * of one path. A query is a folder with a trailing slash plus an entry of which only name and tag
 * are filled in. The answers are flattened to text, so that archive, spelling, size and order are
 * compared at once. Position in the stack is the archive number, so the order in which the
 * archives are opened matters.
 */
#include "archive/archivestack.h"
#include "archive/fileversions.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// A base, a patch and a mod in load order. The patch brings the brick in
// other letters with other bytes and the door with the same; the mod the
// brick again, longer, and the readme twice; the sky is the base's alone.
std::shared_ptr<const ArchiveStack> threeArchives(const TempDir &dir)
{
    // Contents differ in length where a version must be told apart by size: "b0" is 2 bytes, "b2
    // b2" is 5 and "r2 again" is 8.
    const DirLayout base{"", {{"readme", "TXT", "r0"}},
                         {DirLayout{"textures", {{"brick", "DTX", "b0"}, {"sky", "DTX", "s0"}}, {}},
                          DirLayout{"sounds", {{"door", "WAV", "d0"}}, {}}}};
    const DirLayout patch{"", {},
                          {DirLayout{"Textures", {{"BRICK", "dtx", "b1"}}, {}},
                           DirLayout{"sounds", {{"door", "WAV", "d0"}}, {}}}};
    const DirLayout mod{"", {{"readme", "TXT", "r2"}, {"README", "txt", "r2 again"}},
                        {DirLayout{"textures", {{"brick", "DTX", "b2 b2"}}, {}}}};
    std::vector<std::shared_ptr<const OpenArchive>> archives;
    // The order here is the load order: base becomes archive 0, patch 1 and mod 2.
    for (const auto &[name, layout] : {std::pair{"base.rez", base}, std::pair{"patch.rez", patch}, std::pair{"mod.rez", mod}})
        archives.push_back(openArchive(dir.write(name, rezwriter::buildArchive(layout))).archive);
    return std::make_shared<const ArchiveStack>(std::move(archives));
}

// Each version as "archive:name.tag:size".
std::string told(const std::vector<EntryRecord> &versions)
{
    // Each version ends in a space, the last too, so expected texts end in one; no versions give
    // an empty text.
    std::string text;
    for (const EntryRecord &entry : versions)
        text += std::to_string(entry.archive) + ':' + std::string(entry.name.view()) + '.' + std::string(entry.tagText())
                + ':' + std::to_string(entry.size) + ' ';
    return text;
}

// Makes the question, not an answer: archive and size stay at their defaults, as a path is matched
// by name and tag.
EntryRecord file(const char *name, const char *tag)
{
    EntryRecord entry;
    entry.name = name;
    entry.typeTag = tag;
    return entry;
}

} // namespace

TEST(FileVersionsTest, GivesEveryVersionOfAPathInLoadOrderWhateverItsCase)
{
    TempDir dir;
    const auto stack = threeArchives(dir);
    // The last three cases find nothing for different reasons: no such file, no such folder, and a
    // file that exists but in another folder.
    const struct {
        const char *folder;
        EntryRecord file;
        const char *versions;
    } cases[] = {
        {"textures/", file("brick", "DTX"), "0:brick.DTX:2 1:BRICK.dtx:2 2:brick.DTX:5 "},
        {"TEXTURES/", file("Brick", "Dtx"), "0:brick.DTX:2 1:BRICK.dtx:2 2:brick.DTX:5 "},
        {"sounds/", file("door", "WAV"), "0:door.WAV:2 1:door.WAV:2 "},
        {"textures/", file("sky", "DTX"), "0:sky.DTX:2 "},
        // Two of one path in the top archive both stay, in its order.
        {"", file("readme", "TXT"), "0:readme.TXT:2 2:readme.TXT:2 2:README.txt:8 "},
        {"textures/", file("moss", "DTX"), ""},
        {"nowhere/", file("brick", "DTX"), ""},
        {"", file("brick", "DTX"), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(told(fileVersions(*stack, c.folder, c.file)), c.versions) << c.folder << c.file.name.view();
}

TEST(FileVersionsTest, AnArchiveAloneHasOneVersionOfEachFile)
{
    TempDir dir;
    const auto archive = openArchive(dir.write(
        "one.rez", rezwriter::buildArchive(DirLayout{"", {}, {DirLayout{"a", {}, {DirLayout{"b", {{"x", "DAT", "xyz"}}, {}}}}}})));
    const ArchiveStack stack(archive.archive);
    // The spelling told is the archive's own, not the one asked with, and 3 is the length of
    // "xyz".
    EXPECT_EQ(told(fileVersions(stack, "a/b/", file("X", "dat"))), "0:x.DAT:3 ");
    // The file lies one folder deeper; folders below the one asked for are not searched.
    EXPECT_EQ(told(fileVersions(stack, "a/", file("x", "DAT"))), "");
}
