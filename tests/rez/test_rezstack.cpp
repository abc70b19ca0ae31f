// rez over archives in load order: a base, a patch and a mod seen as one.

#include "tests/support/testsupport.h"
#include "tools/wavbuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

class RezStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The patch replaces a texture by a name of other case and adds a
        // sound; the mod puts a file where the base has a directory.
        dir.write("base.rez",
                  rezwriter::buildArchive({"",
                                           {{"readme", "", "base readme"}},
                                           {DirLayout{"textures", {{"sky", "DTX", "base sky"}, {"sun", "DTX", "base sun"}}, {}},
                                            DirLayout{"maps.old", {{"one", "MAP", "base map"}}, {}}}}));
        dir.write("patch.rez", rezwriter::buildArchive(
                                   {"", {}, {DirLayout{"TEXTURES", {{"SKY", "dtx", "patch sky"}, {"moon", "DTX", "patch moon"}}, {}}}}));
        dir.write("mod.rez", rezwriter::buildArchive({"", {{"MAPS", "OLD", "mod maps"}, {"readme", "", "mod readme"}}, {}}));
    }

    ToolRun rez(const std::string &arguments) { return runTool(dir, shellQuoted(REZ_PATH) + " " + arguments); }

    TempDir dir;
};

} // namespace

TEST_F(RezStackTest, ListShowsTheViewOfTheStack)
{
    ToolRun run = rez("list base.rez -a patch.rez --add mod.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "readme.\n"
                       "MAPS.OLD\n"
                       "textures/SKY.dtx\n"
                       "textures/sun.DTX\n"
                       "textures/moon.DTX\n");
    EXPECT_EQ(run.err, "");

    // -l names the archive of each file; the positions are its own.
    run = rez("list -l -i base.rez -a patch.rez -a mod.rez 'textures/s*'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "          9         139 dtx  patch.rez textures/SKY.dtx\n"
                       "          8         158 DTX  base.rez  textures/sun.DTX\n");

    // A stack of one is an archive alone: no column.
    run = rez("list -l base.rez textures/sky.DTX");
    EXPECT_EQ(run.out, "          8         150 DTX  textures/sky.DTX\n");

    // The order is the load order: the base over the patch. A directory
    // keeps the text it had first.
    run = rez("list patch.rez -a base.rez TEXTURES");
    EXPECT_EQ(run.out, "TEXTURES/sky.DTX\nTEXTURES/moon.DTX\nTEXTURES/sun.DTX\n");
}

TEST_F(RezStackTest, ShadowedListsWhatLaterArchivesReplace)
{
    ToolRun run = rez("list --shadowed base.rez -a patch.rez -a mod.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    // By the archive that replaces, then by path.
    EXPECT_EQ(run.out, "textures/sky.DTX\tbase.rez\tpatch.rez\n"
                       "maps.old/one.MAP\tbase.rez\tmod.rez\n"
                       "readme.\tbase.rez\tmod.rez\n");

    // -l puts the version's own size, position and tag before it.
    run = rez("list --shadowed -l base.rez -a patch.rez");
    EXPECT_EQ(run.out, "          8         150 DTX  textures/sky.DTX\tbase.rez\tpatch.rez\n");

    run = rez("list --shadowed -i base.rez -a patch.rez -a mod.rez 'MAPS.OLD'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "maps.old/one.MAP\tbase.rez\tmod.rez\n");

    // A pattern that chooses no replaced file is told.
    run = rez("list --shadowed base.rez -a patch.rez textures/sun.DTX");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "rez: textures/sun.DTX: no file of this path is replaced\n");

    // Nothing replaced, nothing said.
    run = rez("list --shadowed base.rez");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    // Archive names reach the terminal escaped, as paths do.
    fs::copy_file(dir.file("mod.rez"), dir.file("m\tod.rez"));
    run = rez("list --shadowed base.rez -a 'm\tod.rez' readme.");
    EXPECT_EQ(run.out, "readme.\tbase.rez\tm\\tod.rez\n");
}

TEST_F(RezStackTest, ExtractRipsEachFileFromItsOwnArchive)
{
    const ToolRun run = rez("extract -q -C out base.rez -a patch.rez -a mod.rez");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::pair<const char *, const char *> expected[] = {
        {"out/readme.", "mod readme"},          {"out/MAPS.OLD", "mod maps"},
        {"out/textures/SKY.dtx", "patch sky"},  {"out/textures/sun.DTX", "base sun"},
        {"out/textures/moon.DTX", "patch moon"},
    };
    for (const auto &[path, bytes] : expected)
        EXPECT_EQ(readFile(dir.file(path)), bytes) << path;
    EXPECT_EQ(filesUnder(dir.file("out")).size(), std::size(expected) + 1); // and the folder textures
}

TEST_F(RezStackTest, EveryArchiveOfTheStackIsOpenedAsOneAloneWouldBe)
{
    dir.write("text.rez", "no archive at all, but long enough to be looked at");
    std::string damaged = rezwriter::buildArchive({"", {{"a", "T", "patch a"}, {"b", "T", "patch b"}}, {}});
    damaged.resize(damaged.size() - 3);
    dir.write("damaged.rez", damaged);
    struct Case {
        const char *arguments;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"list base.rez -a text.rez", 2, "", "rez: text.rez: not a Quarn REZ archive\n"},
        {"list base.rez -a missing.rez", 1, "", "rez: missing.rez: No such file or directory\n"},
        {"list base.rez -a damaged.rez", 1,
         "readme.\na.T\ntextures/sky.DTX\ntextures/sun.DTX\nmaps.old/one.MAP\n",
         "rez: damaged.rez: Read beyond end of file; going on with what was read before\n"},
        {"list base.rez -a ''", 64, "", "rez: option -a needs an archive, not an empty name\n"},
        {"diff base.rez patch.rez -a mod.rez", 64, "", "rez: diff compares two single archives; -a has no place here\n"},
        {"picture --texture x.dtx -a mod.rez", 64, "",
         "rez: give either --texture FILE or the archive and a path, not both\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = rez(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    }
}

TEST_F(RezStackTest, PictureAndSoundReadTheVersionTheStackShows)
{
    const std::array<std::uint32_t, 256> palette{0x000000, 0xFFFFFF};
    dir.write("pictures.rez", rezwriter::buildArchive(
                                  {"", {{"sky", "DTX", rezwriter::makeDtx(1, 1, palette, std::string(1, '\0'))}}, {}}));
    dir.write("over.rez", rezwriter::buildArchive(
                              {"", {{"SKY", "DTX", rezwriter::makeDtx(2, 1, palette, std::string(2, '\1'))}}, {}}));
    const ToolRun alone = rez("picture pictures.rez sky.DTX -o alone.png");
    const ToolRun stacked = rez("picture pictures.rez -a over.rez SKY.DTX -o stacked.png");
    EXPECT_EQ(stacked.status, 0) << stacked.err;
    EXPECT_EQ(alone.status, 0) << alone.err;
    // A PNG's width and height stand at bytes 16 to 23.
    EXPECT_EQ(readFile(dir.file("alone.png")).substr(16, 8), std::string("\0\0\0\1\0\0\0\1", 8));
    EXPECT_EQ(readFile(dir.file("stacked.png")).substr(16, 8), std::string("\0\0\0\2\0\0\0\1", 8));

    // The base's readme is no sound; the patch's is.
    dir.write("sound.rez", rezwriter::buildArchive(
                               {"", {{"README", "", wavbuilder::sound({}, std::string(8, '\x10'))}}, {}}));
    EXPECT_EQ(rez("sound base.rez readme. -o alone.wav").status, 1);
    const ToolRun sound = rez("sound base.rez -a sound.rez README. -o stacked.wav");
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_NE(readFile(dir.file("stacked.wav")).find(std::string(8, '\x10')), std::string::npos);
}
