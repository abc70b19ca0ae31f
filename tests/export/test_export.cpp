/*
 * Checks that ripping an entry copies its byte range out of an archive into a file beside that
 * archive, at a path built from the directory, name and tag texts. The fixture lays down one
 * archive of patterned bytes and a small directory tree; tests then run planExport, which works
 * out or refuses the target, and exportEntry, which copies to it. Expected contents are cut from
 * the same in-memory bytes, so position and size alone decide what a file must hold. The last test
 * uses no fixture and judges only what lies on disk after a sweep of hostile texts.
 */
#include "archive/directorytree.h"
#include "export/exportentry.h"
#include "platform/ioerror.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
namespace fs = std::filesystem;

namespace {

// Test data in which a misplaced block shows. The term i * 31 alone repeats every 256 bytes, so a
// copy off by one block of 131072 bytes would look right. Adding i / 4099 shifts the pattern by
// one every 4099 bytes: 131072 bytes further on, the value differs by 31 or 32.
std::string bytes(std::size_t n)
{
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 31 + i / 4099) & 0xFF);
    return b;
}

// An "archive" (export only reads bytes by position) in games/quarn of a
// temporary folder, and a tree root > textures > walls.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path() + "/games/quarn";
        fs::create_directories(folder);
        // 400000 bytes are a little more than three blocks of 131072, so entries can span several
        // blocks and still end inside the archive.
        data = bytes(400000);
        archive = folder + "/quarn.rez";
        rezwriter::writeFile(archive, data);
        tree = std::make_shared<DirectoryTree>(archive);
        // The tree owns its nodes and these are plain pointers into it. The tests go on using them
        // after further addChild calls, so they rely on earlier nodes staying where they are.
        root = &tree->root();
        textures = &tree->addChild(*root, "textures");
        walls = &tree->addChild(*textures, "walls");
    }

    // The archive as it is on disk now, opened.
    std::shared_ptr<const OpenArchive> opened() const { return archiveOver(archive, tree); }

    // A rip as the window makes it: the target first, then the copy.
    std::string rip(const DirectoryNode &node, const EntryRecord &entry)
    {
        const auto read = opened();
        // Planning comes first because it is the step that refuses bad texts. When it throws,
        // exportEntry is not reached and nothing is written.
        const ExportTarget target = planExport(node, entry, *read);
        exportEntry(entry, *read, target);
        return target.file;
    }

    TempDir dir;
    std::string folder, archive, data;
    std::shared_ptr<DirectoryTree> tree;
    DirectoryNode *root, *textures, *walls;
};

} // namespace

TEST_F(ExportTest, TargetMirrorsTheArchivesDirectories)
{
    DirectoryNode *cafe = &tree->addChild(*root, "caf\xE9");
    DirectoryNode *spaces = &tree->addChild(*root, "   ");
    // Tags holding a NUL are given as a string_view with a length, since a plain literal would end
    // at the NUL and the case would test something else.
    const struct {
        const char *name;
        DirectoryNode *node;
        EntryRecord entry;
        std::string target; // below the archive's folder
    } cases[] = {
        {"worked example", walls, makeEntry("brick01", "DTX", 1000, 300000), "textures/walls/brick01.DTX"},
        {"root node", root, makeEntry("brick01", "DTX", 0, 10), "brick01.DTX"},
        {"empty tag keeps its dot", walls, makeEntry("brick01", "", 5, 3), "textures/walls/brick01."},
        {"NUL inside the tag ends the name", walls, makeEntry("brick01", std::string_view("D\0X", 3), 5, 3),
         "textures/walls/brick01.D"},
        {"Windows-1252 texts become UTF-8", cafe, makeEntry("\xE9t\xE9", "DTX", 7, 2), "caf\xC3\xA9/\xC3\xA9t\xC3\xA9.DTX"},
        {"unrecognised entry", root, makeEntry("EntType02 at 1FC", "", 9, 4), "EntType02 at 1FC."},
        {"name of spaces", root, makeEntry("   ", "", 9, 4), "   ."},
        {"directory of spaces", spaces, makeEntry("x", "DAT", 1, 2), "   /x.DAT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/" + c.target;
        EXPECT_EQ(rip(*c.node, c.entry), target);
        // The worked example takes 300000 bytes from 1000, ending at 301000, so this comparison
        // also covers a copy of two whole blocks and a last one of 37856 bytes.
        EXPECT_EQ(readFile(target), data.substr(static_cast<std::size_t>(c.entry.position), c.entry.size));
    }
}

TEST_F(ExportTest, CopiesEverySizeInWholeBlocksAndOneLastBlock)
{
    // The sizes sit on both sides of a block's end: 131071 is one short block, 131072 exactly one,
    // and 131073 one block and a single byte. 300000 is two blocks and 37856 bytes. Position 77
    // keeps the reads off block boundaries in the archive.
    for (const std::int32_t size : {0, 1, 131071, 131072, 131073, 262144, 300000}) {
        rip(*root, makeEntry("piece", "DAT", 77, size));
        EXPECT_EQ(readFile(folder + "/piece.DAT"), data.substr(77, static_cast<std::size_t>(size))) << size;
    }
}

TEST_F(ExportTest, DataPastTheEndOfTheArchiveLeavesTheWholeBlocksRead)
{
    // What is kept follows from the 400000 bytes in the archive. From 120000 there are 280000
    // left: two blocks use 262144, and the last part needs 37856 where only 17856 remain, so it
    // fails whole and none of it is written.
    const struct {
        std::int32_t position, size;
        std::size_t kept;
    } cases[] = {
        {200000, 300000, 131072}, // 200000 bytes there: one block, then the second read fails
        {120000, 300000, 262144}, // two whole blocks there; the last part is not
        {200000, 262144, 131072}, // the last block of a two-block entry is never written short
        {300000, 300000, 0},      // fewer than one block there
        {500000, 10, 0},          // starting past the end
    };
    for (const auto &c : cases) {
        // Older content lets the cases that keep 0 bytes prove something: the file must end up
        // empty, not still hold this text.
        rezwriter::writeFile(folder + "/short.DAT", "left over from before");
        EXPECT_EQ(errorOf([&] { rip(*root, makeEntry("short", "DAT", c.position, c.size)); }),
                  "Read beyond end of file");
        EXPECT_EQ(readFile(folder + "/short.DAT"), c.kept ? data.substr(static_cast<std::size_t>(c.position), c.kept) : "");
    }
}

TEST_F(ExportTest, ReplacesAnExistingTargetWithoutAQuestion)
{
    // The old file is far longer than the 20 bytes ripped, so a copy written over it without
    // cutting it would leave a tail of z.
    rezwriter::writeFile(folder + "/brick01.DTX", std::string(5000, 'z'));
    rip(*root, makeEntry("brick01", "DTX", 10, 20));
    EXPECT_EQ(readFile(folder + "/brick01.DTX"), data.substr(10, 20));
    rip(*root, makeEntry("brick01", "DTX", 10, 20));
    EXPECT_EQ(readFile(folder + "/brick01.DTX"), data.substr(10, 20));
}

TEST_F(ExportTest, AStoppedCopyNamesNothingAndLeavesAnEarlierFileAlone)
{
    const EntryRecord entry = makeEntry("brick01", "DTX", 10, 300000);
    const auto read = opened();
    const ExportTarget target = planExport(*root, entry, *read);
    // The flag is set before the copy starts, so the stop does not depend on timing.
    std::atomic<bool> stop = true;
    EXPECT_THROW(exportEntry(entry, *read, target, &stop), ExportStopped);
    // The archive being the only file means that neither the target nor any working file stays
    // behind. This differs from a read error, which does leave the blocks read under the target's
    // name.
    EXPECT_EQ(filesUnder(folder), std::vector<std::string>{archive});

    rezwriter::writeFile(target.file, "an edited file");
    EXPECT_THROW(exportEntry(entry, *read, target, &stop), ExportStopped);
    EXPECT_EQ(readFile(target.file), "an edited file");

    // The same plan and opened archive serve again: a stopped copy spoils neither, and clearing
    // the flag is enough to retry.
    stop = false;
    exportEntry(entry, *read, target, &stop);
    EXPECT_EQ(readFile(target.file), data.substr(10, 300000));
}

TEST_F(ExportTest, ALinkAtTheTargetIsReplacedNeverWrittenThrough)
{
    const std::string victim = dir.write("victim", "precious");
    fs::create_directories(folder + "/textures/walls");
    fs::create_symlink(victim, folder + "/textures/walls/brick01.DTX");
    rip(*walls, makeEntry("brick01", "DTX", 10, 20));
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(folder + "/textures/walls/brick01.DTX"));
    EXPECT_EQ(readFile(folder + "/textures/walls/brick01.DTX"), data.substr(10, 20));

    // A failed rip still leaves what it wrote, in place of the link.
    fs::remove(folder + "/textures/walls/brick01.DTX");
    // The link is made anew because the successful rip above replaced it with a regular file.
    fs::create_symlink(victim, folder + "/textures/walls/brick01.DTX");
    EXPECT_EQ(errorOf([&] { rip(*walls, makeEntry("brick01", "DTX", 200000, 300000)); }), "Read beyond end of file");
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_EQ(readFile(folder + "/textures/walls/brick01.DTX"), data.substr(200000, 131072));
    // A failed copy too must leave just the target in the folder, with no second file beside it.
    EXPECT_EQ(filesUnder(folder + "/textures/walls"), std::vector<std::string>{folder + "/textures/walls/brick01.DTX"});
}

TEST_F(ExportTest, TextsThatWouldSteerThePathAreRefusedBeforeAnything)
{
    const struct {
        const char *name;
        // An empty optional and an empty string differ here: the first picks walls, the second
        // makes a node whose text is empty, which must be refused.
        std::optional<std::string> directory; // a node below textures; none for walls
        EntryRecord entry;
    } cases[] = {
        {"directory ..", "..", makeEntry("brick01", "DTX", 0, 1)},
        {"directory .", ".", makeEntry("brick01", "DTX", 0, 1)},
        {"slash in a directory", "a/b", makeEntry("brick01", "DTX", 0, 1)},
        {"backslash in a directory", "a\\b", makeEntry("brick01", "DTX", 0, 1)},
        {"colon in a directory", "c:", makeEntry("brick01", "DTX", 0, 1)},
        {"slash in the name", {}, makeEntry("../../etc/x", "DTX", 0, 1)},
        {"backslash in the name", {}, makeEntry("a\\b", "DTX", 0, 1)},
        {"colon in the name", {}, makeEntry("a:b", "DTX", 0, 1)},
        {"slash in the tag", {}, makeEntry("brick01", "/x", 0, 1)},
        {"slash after a NUL in the tag", {}, makeEntry("brick01", std::string_view("D\0/", 3), 0, 1)},
        {"negative size", {}, makeEntry("brick01", "DTX", 0, -1)},
        {"empty directory text", "", makeEntry("brick01", "DTX", 0, 1)},
        {"name and tag empty: the folder itself", {}, makeEntry("", "", 0, 1)},
        {"name . and no tag: the folder above", {}, makeEntry(".", "", 0, 1)},
        {"no name and the tag .: the folder above", {}, makeEntry("", ".", 0, 1)},
        {"no name and a tag that a NUL begins", {}, makeEntry("", std::string_view("\0XYZ", 4), 0, 1)},
        {"name . and a tag that a NUL begins", {}, makeEntry(".", std::string_view("\0..", 3), 0, 1)},
    };
    // Lists the whole temporary folder, not just the archive's, so that a file or folder made
    // further up would be noticed as well.
    const auto before = filesUnder(dir.path());
    for (const auto &c : cases) {
        // Adding a node changes only the tree in memory, so the listing on disk must stay the same
        // from case to case.
        DirectoryNode *node = c.directory ? &tree->addChild(*textures, *c.directory) : walls;
        const std::string error = errorOf([&] { planExport(*node, c.entry, *opened()); });
        EXPECT_NE(error.find("Cannot rip"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(filesUnder(dir.path()), before) << c.name;
    }
}

TEST_F(ExportTest, TheArchiveItselfIsNeverTheTarget)
{
    // A hard link gives the archive a second name. Comparing paths would catch quarn.rez but not
    // alias.rez, which is the same file under a different path. The assertion is fatal because
    // without the link the alias case would be an ordinary rip.
    ASSERT_EQ(::link(archive.c_str(), (folder + "/alias.rez").c_str()), 0);
    for (const char *name : {"quarn", "alias"}) {
        const std::string error = errorOf([&] { rip(*root, makeEntry(name, "rez", 0, 100)); });
        EXPECT_NE(error.find("it is the archive itself"), std::string::npos) << error;
        EXPECT_EQ(readFile(archive), data);
    }
}

TEST_F(ExportTest, ArchiveGoneOrFolderBlockedFailsWithTheFileError)
{
    // A regular file where the folder "textures" must go.
    rezwriter::writeFile(folder + "/textures", "in the way");
    EXPECT_EQ(errorOf([&] { rip(*walls, makeEntry("brick01", "DTX", 0, 10)); }), "Invalid filename");

    // The archive gone since it was opened: the target is never worked
    // out, nothing is made.
    const auto read = opened();
    // The archive is opened before it is removed, so the error comes from planExport looking at
    // the disk again and not from opening.
    fs::remove(archive);
    EXPECT_EQ(errorOf([&] { planExport(*root, makeEntry("brick01", "DTX", 0, 10), *read); }), ArchiveChangedText);
    EXPECT_FALSE(fs::exists(folder + "/brick01.DTX"));
    // With the folder gone as well, the failure must still be reported as a changed archive.
    fs::remove_all(folder);
    EXPECT_EQ(errorOf([&] { planExport(*root, makeEntry("brick01", "DTX", 0, 10), *read); }), ArchiveChangedText);
}

TEST_F(ExportTest, PathTooLongIsNeverShortened)
{
    DirectoryNode *node = walls;
    // 110 levels of 40 characters and a slash add 4510 characters, beyond Linux's limit of 4096
    // for a path, while each part stays well under the 255 allowed for a single name. Only the
    // total length can be at fault.
    for (int level = 0; level < 110; ++level)
        node = &tree->addChild(*node, std::string(40, static_cast<char>('a' + level % 26)));
    EXPECT_EQ(errorOf([&] { rip(*node, makeEntry("brick01", "DTX", 0, 10)); }),
              "I/O error " + std::to_string(ENAMETOOLONG));
}

TEST(ExportSafetyTest, NoArchiveTextEverReachesOutsideTheArchivesFolder)
{
    // The archive sits in sandbox/inside; every combination of hostile texts
    // is ripped, and afterwards nothing may exist in the sandbox but that
    // folder and what lies below it.
    TempDir dir;
    const std::string inside = dir.path() + "/inside";
    fs::create_directories(inside);
    const std::string archive = inside + "/quarn.rez";
    // 64 bytes cover the 16 that each entry asks for, so a copy does not fail for want of data.
    const std::string data = bytes(64);
    rezwriter::writeFile(archive, data);

    const std::vector<std::string> directories = {
        "ok", ".", "..", "a/b", "../up", "..\\up", "c:", "", "\xE9\x80\x81", std::string(40, 'n'), "/abs"};
    const std::vector<std::string> names = {
        "n", ".", "..", "../x", "a\\b", "a:b", "", std::string(40, 'x'), "\x80\xFF", "/etc/passwd", "quarn"};
    const std::vector<std::string> tags = {
        "DTX", "", "/", std::string("\0/", 2), "..", std::string("D\0X", 3), "\\", ":", "rez", std::string(4, '\0')};

    const auto treeShared = std::make_shared<DirectoryTree>(archive);
    DirectoryTree &tree = *treeShared;
    const auto read = archiveOver(archive, treeShared);
    DirectoryNode &root = tree.root();
    int ripped = 0;
    for (const std::string &directory : directories) {
        DirectoryNode &parent = tree.addChild(root, "level1");
        // Puts the directory text directly below the root and one level deeper, since a text such
        // as .. leads to a different place from each. The root itself tries the names and tags
        // alone.
        DirectoryNode *nodes[] = {&root, &tree.addChild(root, directory), &tree.addChild(parent, directory)};
        for (DirectoryNode *node : nodes)
            for (const std::string &name : names)
                for (const std::string &tag : tags) {
                    // Refusals are expected for many combinations and are ignored here. Only what
                    // the disk holds afterwards counts.
                    try {
                        const EntryRecord entry = makeEntry(name, tag, 0, 16);
                        exportEntry(entry, *read, planExport(*node, entry, *read));
                        ++ripped;
                    } catch (const std::exception &) {
                    }
                }
    }
    // Without this the test would pass even if every combination were refused.
    EXPECT_GT(ripped, 0);
    // The name quarn with the tag rez at the root aims at the archive itself, so its bytes are
    // compared too.
    EXPECT_EQ(readFile(archive), data);
    for (const auto &item : fs::recursive_directory_iterator(dir.path())) {
        // Links and dots are resolved before comparing, so a link inside the folder that leads out
        // of it would be caught. The slash added to the prefix keeps a sibling whose name merely
        // begins with "inside" from passing.
        const std::string path = fs::weakly_canonical(item.path()).string();
        EXPECT_TRUE(path == inside || path.starts_with(inside + "/")) << path;
    }
}
