/*
 * Checks that FileIndex counts, finds and sorts the entries of a DirectoryTree. A small fixed tree
 * is compared with lists written out by hand. A tree grown from a seeded generator is compared
 * with PathPattern run on each whole path and, for wildcard queries, with what BulkPlan selects. A
 * very deep chain watches the cost of long paths. In each test the tree is complete before the
 * index is built from it. find gives entry numbers, and the first two kinds of test turn them into
 * paths, so that one string comparison covers both membership and order.
 */
#include "archive/directorytree.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "find/fileindex.h"
#include "find/pathpattern.h"
#include "platform/codepage.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace quarn;
using namespace quarn::test;
using Key = FileIndex::SortKey;

namespace {

// The path `rez list` prints for an entry, worked out on its own.
std::string pathOf(const EntryRef &ref)
{
    // The parts are simply joined, so the folder must be empty or end in '/'. An empty tag still
    // leaves its dot, as in "readme.".
    return mirroredFolder(*ref.node).path + ripFileName(ref.entry());
}

// The paths of what a find gave, one a line.
std::string found(const FileIndex &index, const PathPattern &pattern, const DirectoryNode *scope = nullptr,
                  FileIndex::Order order = {})
{
    // Only a cancelled find gives no value. No cancel flag is passed here, so the result is read
    // without a check.
    const std::optional<std::vector<std::uint32_t>> numbers = index.find(pattern, scope, order);
    std::string text;
    for (const std::uint32_t n : *numbers)
        text += pathOf(index.at(n)) + '\n';
    return text;
}

std::string found(const FileIndex &index, const char *query, const DirectoryNode *scope = nullptr)
{
    return found(index, PathPattern::fromQuery(query), scope);
}

class FileIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entries are numbered directory by directory, in the order added here: readme 0,
        // EntType05 1, sky 2, brick01 to odd 3 to 6, moss 7, door 8, wallhit 9. The tests rely on
        // these numbers and on this order, so an entry added in the middle shifts them.
        DirectoryNode &root = tree->root();
        DirectoryTree::addEntry(root, makeEntry("readme", "", 0, 5));
        // The last argument, when not zero, makes an entry that is no file: it takes a number but
        // must not be counted as a file or found. "odd" below is another.
        DirectoryTree::addEntry(root, makeEntry("EntType05 at 1FC", "", 0, 0, 5));
        textures = &dirWith(*tree, root, "textures", {makeEntry("sky", "DTX", 0, 40)});
        // The address is kept while Walls2 is added next to it, so addChild must leave existing
        // nodes where they are.
        walls = &dirWith(*tree, *textures, "walls",
                         {makeEntry("brick01", "DTX", 0, 30), makeEntry("Brick02", "PCX", 0, 10),
                          makeEntry("WALLPAPER", "txt", 0, 30), makeEntry("odd", "", 0, 0, 7)});
        dirWith(*tree, *textures, "Walls2", {makeEntry("moss", "DTX", 0, 20)});
        dirWith(*tree, root, "empty", {});
        dirWith(*tree, root, "sounds", {makeEntry("door", "WAV", 0, 10), makeEntry("wallhit", "WAV", 0, 50)});
    }

    std::shared_ptr<DirectoryTree> tree = std::make_shared<DirectoryTree>("/games/quarn.rez");
    DirectoryNode *textures = nullptr;
    DirectoryNode *walls = nullptr;
};

} // namespace

TEST_F(FileIndexTest, FindsFilesByTheirWholePathInTheArchivesOrder)
{
    const FileIndex index(tree);
    EXPECT_EQ(index.entryCount(), 10u);
    EXPECT_EQ(index.fileCount(), 8);
    // A directory's count takes in what lies deeper: textures has sky, three files in walls and
    // moss, which makes 5.
    EXPECT_EQ(index.fileCount(walls), 3);
    EXPECT_EQ(index.fileCount(textures), 5);
    EXPECT_EQ(index.folderOf(2), "textures/");
    // Entry 4 is Brick02. Rows count from 0 within the directory, so it is row 1, after brick01.
    EXPECT_EQ(index.at(4).row, 1);
    EXPECT_EQ(index.at(4).node, walls);

    // A null scope is the whole archive. Plain text may lie anywhere in the path, so "y.d" is
    // found across the dot of sky.DTX, while a wildcard query must fit from the path's start, so
    // "brick*" finds nothing. "textures/wall?" takes all below walls but not Walls2, which is one
    // character too long. The last scope, child(1), is the directory "empty".
    const struct {
        const char *query;
        const DirectoryNode *scope;
        const char *paths;
    } cases[] = {
        {"", nullptr,
         "readme.\ntextures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\n"
         "textures/walls/WALLPAPER.txt\ntextures/Walls2/moss.DTX\nsounds/door.WAV\nsounds/wallhit.WAV\n"},
        {"wall", nullptr,
         "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"
         "textures/Walls2/moss.DTX\nsounds/wallhit.WAV\n"},
        {"ls/b", nullptr, "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\n"},
        {"y.d", nullptr, "textures/sky.DTX\n"},
        {"*.dtx", nullptr, "textures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/Walls2/moss.DTX\n"},
        {"brick*", nullptr, ""},
        {"textures/wall?", nullptr, "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"},
        {"", walls, "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"},
        {"*.dtx", textures, "textures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/Walls2/moss.DTX\n"},
        // Within a directory too, patterns are over the whole path.
        {"textures/walls/b*", walls, "textures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\n"},
        {"b*", walls, ""},
        {"wall", tree->root().child(1), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(index, c.query, c.scope), c.paths) << '"' << c.query << '"';

    // The flag is already set when find begins, and the answer must be no value at all, not an
    // empty list.
    std::atomic<bool> cancel = true;
    EXPECT_FALSE(index.find(PathPattern::fromQuery("wall"), nullptr, {}, &cancel));
}

TEST_F(FileIndexTest, SortsByEachColumnWithTiesInTheArchivesOrder)
{
    // More names that tie once case is folded, and sizes that tie.
    dirWith(*tree, tree->root(), "more",
            {makeEntry("brick01", "dtx", 0, 30), makeEntry("BRICK01", "DTX", 0, 30), makeEntry("a", "DTX", 0, 5),
             makeEntry("sky", "DTX", 0, 40)});
    const FileIndex index(tree);
    const PathPattern everything = PathPattern::fromQuery("");
    // Names equal but for case are split by their exact bytes: BRICK01.DTX, brick01.DTX,
    // brick01.dtx, although their numbers are 11, 3 and 10. Only names equal in full, such as the
    // two sky.DTX, fall back to the archive's order. Type does not split by case: dtx and DTX tie,
    // so entry 10 stays before 11. Folders are compared ignoring case too, which puts walls before
    // Walls2.
    const struct {
        Key key;
        const char *paths;
    } cases[] = {
        {Key::Name,
         "more/a.DTX\nmore/BRICK01.DTX\ntextures/walls/brick01.DTX\nmore/brick01.dtx\ntextures/walls/Brick02.PCX\n"
         "sounds/door.WAV\ntextures/Walls2/moss.DTX\nreadme.\ntextures/sky.DTX\nmore/sky.DTX\n"
         "sounds/wallhit.WAV\ntextures/walls/WALLPAPER.txt\n"},
        {Key::Folder,
         "readme.\nmore/brick01.dtx\nmore/BRICK01.DTX\nmore/a.DTX\nmore/sky.DTX\nsounds/door.WAV\nsounds/wallhit.WAV\n"
         "textures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"
         "textures/Walls2/moss.DTX\n"},
        {Key::Size,
         "readme.\nmore/a.DTX\ntextures/walls/Brick02.PCX\nsounds/door.WAV\ntextures/Walls2/moss.DTX\n"
         "textures/walls/brick01.DTX\ntextures/walls/WALLPAPER.txt\nmore/brick01.dtx\nmore/BRICK01.DTX\n"
         "textures/sky.DTX\nmore/sky.DTX\nsounds/wallhit.WAV\n"},
        {Key::Type,
         "readme.\ntextures/sky.DTX\ntextures/walls/brick01.DTX\ntextures/Walls2/moss.DTX\nmore/brick01.dtx\n"
         "more/BRICK01.DTX\nmore/a.DTX\nmore/sky.DTX\ntextures/walls/Brick02.PCX\ntextures/walls/WALLPAPER.txt\n"
         "sounds/door.WAV\nsounds/wallhit.WAV\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(found(index, everything, nullptr, {c.key, false}), c.paths) << int(c.key);
        // Descending is the exact reverse.
        std::vector<std::uint32_t> up = *index.find(everything, nullptr, {c.key, false});
        // Ties are reversed as well, so sorting again with only the comparison turned round,
        // keeping ties in place, would fail here.
        std::reverse(up.begin(), up.end());
        EXPECT_EQ(*index.find(everything, nullptr, {c.key, true}), up) << int(c.key);
    }
    // A find keeps the column's order.
    EXPECT_EQ(found(index, PathPattern::fromQuery("brick"), nullptr, {Key::Name, false}),
              "more/BRICK01.DTX\ntextures/walls/brick01.DTX\nmore/brick01.dtx\ntextures/walls/Brick02.PCX\n");
    // Each path holds the "s" of "textures", so all five files are found. WALLPAPER and brick01
    // are both of size 30, and descending puts the later one, WALLPAPER, first.
    EXPECT_EQ(found(index, PathPattern::fromQuery("s"), textures, {Key::Size, true}),
              "textures/sky.DTX\ntextures/walls/WALLPAPER.txt\ntextures/walls/brick01.DTX\ntextures/Walls2/moss.DTX\n"
              "textures/walls/Brick02.PCX\n");
}

namespace {

// The folder of each directory is matched once and carried down to what
// lies in it (from two places at once in a large scope); whatever the
// pattern, the files found must be those whose whole path matches, and
// those `rez list -i` lists. The first `queryCount` queries below are
// tried, and two more made from the tree.
void expectFindsWhatMatchingEachPathFinds(int entries, std::size_t queryCount)
{
    auto tree = std::make_shared<DirectoryTree>("/games/quarn.rez");
    // Names are in the archive's Windows-1252 bytes, the queries below in UTF-8: é is E9 here and
    // C3 A9 there. The literals are split because a 'c' straight after \xE9 would be read as one
    // more hex digit.
    const char *const words[] = {"brick", "Wall", "sky", "d\xE9" "cor", "D\xC9" "COR", "a.b", "x", "\x8A" "koda"};
    const char *const tags[] = {"DTX", "dtx", "WAV", "", "PCX"};
    // The seed is fixed so that a failing tree can be built again.
    std::mt19937 random(7);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<DirectoryNode *> nodes{&tree->root()};
    for (int i = 0; i < 300; ++i) {
        // Mostly bushy, with one chain long enough for patterns of more
        // than one machine word of states.
        DirectoryNode *parent = i < 40 ? nodes.back() : nodes[pick(nodes.size())];
        nodes.push_back(&tree->addChild(*parent, std::string(words[pick(std::size(words))]) + std::to_string(i % 7)));
    }
    // One entry in fifty is no file, so the searches have numbers to pass over.
    for (int i = 0; i < entries; ++i)
        DirectoryTree::addEntry(*nodes[pick(nodes.size())],
                                makeEntry(std::string(words[pick(std::size(words))]) + std::to_string(i % 13),
                                          tags[pick(std::size(tags))], 0, 1, i % 50 == 0 ? 9 : 0));
    const FileIndex index(tree);
    BulkPlan whole(tree->root());

    std::vector<std::string> queries = {"wall", "*wall[0-3]/*/x*", "d\xC3\xA9" "cor", "\xC5\xA1", "1/b", "*.dtx",
                                        "*/a.b?/*", "WALL1", "[!b]*", "*.", "sky?/*", "?*/?*"};
    // The smaller of the two sizes is taken because resize would otherwise fill up with empty
    // queries.
    queries.resize(std::min(queryCount, queries.size()));
    // A pattern from the start of the path: every part of the way matters.
    queries.push_back(cp1252ToUtf8(tree->root().child(0)->text()) + "/*");
    // Each file's whole path, worked out once for every query.
    std::vector<std::string> paths(index.entryCount());
    for (std::uint32_t n = 0; n < index.entryCount(); ++n)
        if (index.entry(n).isFile())
            paths[n] = pathOf(index.at(n));
    // The deepest file's path with about every fourth character any (bytes
    // of UTF-8 sequences are left whole): more states than a machine word
    // holds.
    std::string deepest;
    for (std::uint32_t n = 0; n < index.entryCount(); ++n)
        if (index.entry(n).isFile() && paths[n].size() > deepest.size())
            deepest = paths[n];
    // Guards the purpose of the query built next: with a short path it would no longer need more
    // than one machine word.
    ASSERT_GT(deepest.size(), 100u);
    for (std::size_t i = 3; i < deepest.size(); i += 4)
        if (static_cast<std::uint8_t>(deepest[i]) < 0x80)
            deepest[i] = '?';
    queries.push_back(deepest);
    for (const std::string &query : queries) {
        const PathPattern pattern = PathPattern::fromQuery(query);
        std::string expected;
        for (std::uint32_t n = 0; n < index.entryCount(); ++n)
            if (index.entry(n).isFile() && pattern.matches(paths[n]))
                expected += paths[n] + '\n';
        const std::optional<std::vector<std::uint32_t>> numbers = index.find(pattern, nullptr, {});
        std::string foundPaths;
        for (const std::uint32_t n : *numbers)
            foundPaths += paths[n] + '\n';
        EXPECT_EQ(foundPaths, expected) << query;
        // Without this, a query that matches nothing would agree with the empty expected text and
        // prove nothing.
        EXPECT_NE(foundPaths, "") << query;
        // With a letter more typed, looking among what the shorter text
        // found finds the same.
        for (const std::size_t cut : {std::size_t{1}, query.size() / 2})
            if (const std::string before = query.substr(0, cut); PathPattern::queryNarrows(before, query)) {
                // The wider result is found in the same order as the narrowed one, and is handed
                // to find as the only entries to look at.
                const FileIndex::Order bySize{Key::Size, true};
                const auto wider = index.find(PathPattern::fromQuery(before), nullptr, bySize);
                EXPECT_EQ(index.find(pattern, nullptr, bySize, nullptr, &*wider), index.find(pattern, nullptr, bySize))
                    << before << " to " << query;
            }
        // Plain text is left out because select takes whole-path patterns: "wall" there would not
        // mean "wall anywhere in the path".
        if (query.find_first_of("*?[") != std::string::npos) {
            // select changes the plan, so each query starts from a fresh copy of the untouched
            // one.
            BulkPlan plan = whole;
            plan.select({query}, LetterCase::Ignore);
            std::string listed;
            for (const BulkPlan::Item &item : plan.items())
                if (item.action != BulkPlan::Action::NotAFile)
                    listed += plan.internalPath(item) + '\n';
            EXPECT_EQ(listed, expected) << query;
        }
    }
}

} // namespace

TEST(FileIndexAgreement, FindsWhatMatchingEachWholePathFinds)
{
    // 100 is more than the list holds, so all twelve queries are kept.
    expectFindsWhatMatchingEachPathFinds(3000, 100);
}

TEST(FileIndexAgreement, FindsTheSameInALargeScopeSplitInTwo)
{
    // Only results are compared, so an entry count too small to be split would pass too. Two
    // listed queries, one plain and one with wildcards, keep the large run short.
    expectFindsWhatMatchingEachPathFinds(80'000, 2);
}

TEST(FileIndexBounds, DeepChainsCostTimeInProportionToTheirDepth)
{
    // A damaged archive can nest directories a hundred thousand deep: a
    // folder's path must not be worked out anew for each level.
    auto tree = std::make_shared<DirectoryTree>("/games/quarn.rez");
    DirectoryNode *node = &tree->root();
    // Each level adds "d/", two characters. Building every level's path afresh would write about
    // ten billion characters in all, against 200,000 for the deepest path alone.
    for (int level = 0; level < 100'000; ++level)
        node = &tree->addChild(*node, "d");
    DirectoryTree::addEntry(*node, makeEntry("bottom", "DAT", 0, 1));
    const FileIndex index(tree);
    for (const char *query : {"bottom", "*/bottom.DAT", "d/d/d/*.dat", ""}) {
        const auto numbers = index.find(PathPattern::fromQuery(query), nullptr, {Key::Folder, false});
        // Must stop the test on failure, since front() below needs an entry.
        ASSERT_EQ(numbers->size(), 1u) << query;
        EXPECT_EQ(index.folderOf(numbers->front()).size(), 200'000u);
    }
    // A search that runs to its end without a match gives an empty list, not a missing value.
    EXPECT_EQ(index.find(PathPattern::fromQuery("d/d/x"), nullptr, {})->size(), 0u);
}
