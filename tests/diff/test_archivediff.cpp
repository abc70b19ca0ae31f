// The comparison of two archives: which paths were added, deleted, changed
// or kept, whatever the archives' layouts.

#include "diff/archivediff.h"
#include "export/bulkplan.h"
#include "platform/binaryfile.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
using rezwriter::FileLayout;
namespace fs = std::filesystem;

namespace {

// The root directory's name is empty, so listed paths begin with the names given here. A file with
// an empty tag keeps the dot: {"y", "", ...} in sub is listed as "sub/y.".
std::string flat(const std::vector<FileLayout> &files, const std::vector<DirLayout> &dirs = {})
{
    return rezwriter::buildArchive(DirLayout{"", files, dirs});
}

struct Extent {
    const char *name;
    std::int32_t offset; // into the data
    std::int32_t size;
};

// One run of data and a root directory of entries that point into it
// wherever they like: shared, overlapping, or past the end of the file.
std::string pointingInto(std::string_view data, const std::vector<Extent> &entries)
{
    rezwriter::RezImage image;
    const auto at = static_cast<std::int32_t>(image.appendBytes(data));
    // The root's offset is noted before its entries are appended, so that the growth of the image
    // since then is the directory's length for setRoot. Anything else appended in between would
    // count as directory.
    const std::int32_t root = image.size();
    // Offsets count from the first byte of data, not of the file, and go in unchecked; a negative
    // one points in front of the data.
    for (const Extent &entry : entries)
        image.appendFileEntry(at + entry.offset, entry.size, rezwriter::tagBytes("DAT"), entry.name);
    image.setRoot(root, image.size() - root);
    return image.bytes();
}

// The comparison of two archive files, named in messages by their file names.
ArchiveDiff prepare(const std::string &oldPath, const std::string &newPath,
                    const std::vector<std::string> &patterns = {})
{
    const OpenResult before = openArchive(oldPath);
    const OpenResult after = openArchive(newPath);
    BulkPlan oldPlan(before.archive->tree().root());
    BulkPlan newPlan(after.archive->tree().root());
    // Both plans get the same patterns, and get them before they are moved into the diff. The
    // cases that pass no patterns expect whole archives.
    oldPlan.select(patterns);
    newPlan.select(patterns);
    return ArchiveDiff(std::move(oldPlan), fs::path(oldPath).filename(), std::move(newPlan),
                       fs::path(newPath).filename());
}

void start(ArchiveDiff &diff, const std::string &oldPath, const std::string &newPath)
{
    // By now prepare has read both directories. A test that cuts a file short after this call
    // therefore changes what can be read, not which entries are listed.
    diff.start(BinaryFile::openRead(oldPath), BinaryFile::openRead(newPath));
}

// A line per entry: A, D, M, = or ! (trouble, with its reason), and the path.
std::string listing(const ArchiveDiff &diff)
{
    std::string text;
    // Entries are taken in the diff's own order and not sorted, so the expected texts check the
    // order too.
    for (std::size_t i = 0; i < diff.entries().size(); ++i) {
        switch (diff.entries()[i].change) {
        case ArchiveDiff::Change::Added: text += "A "; break;
        case ArchiveDiff::Change::Deleted: text += "D "; break;
        case ArchiveDiff::Change::Changed: text += "M "; break;
        case ArchiveDiff::Change::Equal: text += "= "; break;
        case ArchiveDiff::Change::Trouble: text += "! "; break;
        }
        text += diff.path(i);
        // The error part is there when a read failed, as in "cannot be read from new.rez: Read
        // beyond end of file". Data known to lie past the end has only the first part.
        if (const ArchiveDiff::Trouble *trouble = diff.trouble(i))
            text += ": " + trouble->what + (trouble->error.empty() ? "" : ": " + trouble->error);
        text += "\n";
    }
    return text;
}

// Runs a whole comparison in one go. The fixed names old.rez and new.rez are the ones that
// expected trouble messages mention.
std::string compare(const TempDir &dir, const std::string &oldBytes, const std::string &newBytes,
                    const std::vector<std::string> &patterns = {})
{
    const std::string oldPath = dir.write("old.rez", oldBytes), newPath = dir.write("new.rez", newBytes);
    ArchiveDiff diff = prepare(oldPath, newPath, patterns);
    start(diff, oldPath, newPath);
    while (!diff.atEnd())
        diff.step();
    return listing(diff);
}

} // namespace

TEST(ArchiveDiffTest, EachPathAddedDeletedChangedOrEqual)
{
    // These files cover the ways two contents can relate: "edited" keeps its size and differs in
    // the last byte, "grown" starts with all of its old bytes so that only the size tells, "none"
    // is empty on both sides and "filled" on the old side only.
    const std::string before = flat({{"keep", "DAT", "same"}, {"grown", "DAT", "ab"}, {"edited", "DAT", "abc"},
                                     {"gone", "DAT", "bye"}, {"none", "DAT", ""}, {"filled", "DAT", ""}},
                                    {DirLayout{"sub", {{"inner", "DAT", "x"}, {"y", "", "old only"}}, {}}});
    const std::string after = flat({{"fresh", "DAT", "new"}, {"edited", "DAT", "abX"}, {"keep", "DAT", "same"},
                                    {"grown", "DAT", "abcd"}, {"none", "DAT", ""}, {"filled", "DAT", "f"}},
                                   {DirLayout{"sub", {{"inner", "DAT", "x"}}, {}},
                                    DirLayout{"more", {{"made", "DAT", "m"}}, {}}});

    // Twins: the first of a name is the file a rip writes, and the only one compared.
    const std::string twinsBefore = flat({{"twin", "DAT", "first"}, {"twin", "DAT", "second"},
                                          {"pair", "DAT", "p"}, {"pair", "DAT", "q"}});
    // The second entries are chosen to mislead: twin's differ while its first ones match, giving
    // "=", and pair's match while its first ones differ, giving "M".
    const std::string twinsAfter = flat({{"twin", "DAT", "first"}, {"twin", "DAT", "other"},
                                         {"pair", "DAT", "P"}, {"pair", "DAT", "q"}});

    // Entries sharing and overlapping bytes, listed in another order and
    // pointing elsewhere in the new archive.
    const std::string sharedBefore = pointingInto(
        "ABCDEFGH", {{"whole", 0, 8}, {"head", 0, 4}, {"tail", 4, 4}, {"middle", 2, 4}, {"again", 0, 8}});
    // Only the byte at offset 7 turns from H to X, and a second EFGH follows. The two entries of 8
    // bytes become ABCDEFGX and count as changed; middle is still CDEF, head still ABCD, and tail
    // finds its EFGH at offset 8 instead of 4.
    const std::string sharedAfter = pointingInto(
        "ABCDEFGXEFGH", {{"again", 0, 8}, {"whole", 0, 8}, {"middle", 2, 4}, {"tail", 8, 4}, {"head", 0, 4}});

    // Data past the end of the file, in one archive or both, whatever the sizes.
    const std::string damagedBefore = pointingInto("abc", {{"ok", 0, 3}, {"broken", 0, 1000}, {"both", 1, 2000}});
    // An entry that only the new archive has is trouble rather than added when its data cannot be
    // there, as with "lost" and "ahead". "broken" is intact here, but the old side's damage is
    // enough.
    const std::string damagedAfter =
        pointingInto("abc", {{"ok", 0, 3}, {"broken", 0, 3}, {"both", 1, 2000}, {"lost", 2, 1000}, {"ahead", -200, 3}});

    // The archives are held by reference. The ones built inside the "moved" case live as long as
    // the array because braces initialise an aggregate directly; with a constructor in this struct
    // they would be gone before the loop runs.
    const struct {
        const char *name;
        const std::string &before;
        const std::string &after;
        // A pattern that names a directory takes in what is below it: "sub" chooses inner.DAT from
        // both archives and y. from the old one.
        std::vector<std::string> patterns;
        const char *expected;
    } cases[] = {
        {"every kind, new order then what only old has", before, after, {},
         "A fresh.DAT\nM edited.DAT\n= keep.DAT\nM grown.DAT\n= none.DAT\nM filled.DAT\n= sub/inner.DAT\n"
         "A more/made.DAT\nD gone.DAT\nD sub/y.\n"},
        {"patterns choose from both archives", before, after, {"sub", "more/*"},
         "= sub/inner.DAT\nA more/made.DAT\nD sub/y.\n"},
        {"the same archive", before, before, {}, "= keep.DAT\n= grown.DAT\n= edited.DAT\n= gone.DAT\n= none.DAT\n"
                                                 "= filled.DAT\n= sub/inner.DAT\n= sub/y.\n"},
        {"moved within the archive, equal bytes",
         flat({{"a", "DAT", "one"}, {"b", "DAT", "two"}}),
         flat({{"pad", "DAT", "----"}, {"b", "DAT", "two"}, {"a", "DAT", "one"}}), {},
         "A pad.DAT\n= b.DAT\n= a.DAT\n"},
        {"duplicates", twinsBefore, twinsAfter, {}, "= twin.DAT\nM pair.DAT\n"},
        {"shared and overlapping extents", sharedBefore, sharedAfter, {},
         "M again.DAT\nM whole.DAT\n= middle.DAT\n= tail.DAT\n= head.DAT\n"},
        {"damaged entries", damagedBefore, damagedAfter, {},
         "= ok.DAT\n! broken.DAT: its data runs past the end of old.rez\n"
         "! both.DAT: its data runs past the end of old.rez and of new.rez\n"
         "! lost.DAT: its data runs past the end of new.rez\n"
         "! ahead.DAT: its data lies outside new.rez\n"},
    };
    for (const auto &c : cases) {
        // Each case gets its own directory, as compare writes to the same two names every time.
        TempDir dir;
        EXPECT_EQ(compare(dir, c.before, c.after, c.patterns), c.expected) << c.name;
    }
}

TEST(ArchiveDiffTest, EntriesLargerThanARunAreComparedToTheirLastByte)
{
    std::string big(ArchiveDiff::RunBytes + 12345, '\0');
    // i * 7 alone repeats every 256 bytes; i / 4093 shifts the pattern along the way. Byte 0 is 0
    // but byte 4096 is 1, so a read that is off by 4096 does not pass for equal.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 4093);
    std::string lastDiffers = big;
    // The flipped byte lies at RunBytes + 12344, beyond the first run, so a comparison that
    // stopped after one run would call the entry equal.
    lastDiffers.back() ^= 1;
    std::string firstDiffers = big;
    firstDiffers.front() ^= 1;
    // A small file in front moves the new archive's data by an odd amount.
    TempDir dir;
    // The three big entries have equal sizes on both sides, so their bytes must decide.
    EXPECT_EQ(compare(dir, flat({{"same", "DAT", big}, {"late", "DAT", big}, {"early", "DAT", big}}),
                      flat({{"pad", "DAT", "abc"}, {"same", "DAT", big}, {"late", "DAT", lastDiffers},
                            {"early", "DAT", firstDiffers}})),
              "A pad.DAT\n= same.DAT\nM late.DAT\nM early.DAT\n");
}

TEST(ArchiveDiffTest, ALargeEntryIsSettledByItsFirstPartThatDiffersOrFails)
{
    // Parts of one entry are compared side by side; what they find counts
    // in the entry's own order. The new archive is cut once the comparison
    // has started, two thirds into the first entry, which differs well
    // before that: it is changed, not trouble. The second is all past the cut.
    std::string big(6 * ArchiveDiff::RunBytes, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 13 + i / 4099);
    std::string firstDiffers = big;
    // Byte 100 is in the first of the entry's six runs' worth of data, far ahead of the cut, which
    // comes after about four.
    firstDiffers[100] ^= 1;
    TempDir dir;
    const std::string oldPath = dir.write("old.rez", flat({{"early", "DAT", big}, {"cut", "DAT", big}}));
    const std::string newPath = dir.write("new.rez", flat({{"early", "DAT", firstDiffers}, {"cut", "DAT", big}}));
    ArchiveDiff diff = prepare(oldPath, newPath);
    start(diff, oldPath, newPath);
    // The order matters: the entries are planned and the files open while the archive is still
    // whole. Cut any earlier, it would be a damaged archive from the outset, which is another
    // case.
    fs::resize_file(newPath, big.size() * 2 / 3);
    while (!diff.atEnd())
        diff.step();
    EXPECT_EQ(listing(diff), "M early.DAT\n"
                             "! cut.DAT: cannot be read from new.rez: Read beyond end of file\n");
}

TEST(ArchiveDiffTest, AgreesWithAByteComparisonOfEveryFile)
{
    // Thousands of files over several runs: some edited in place, some
    // resized (gaps between the entries compared), some gone, some new,
    // and every directory's files in another order in the new archive.
    std::mt19937 random(17);
    // Gives 0 to n - 1. n must not be 0, which is why an edit below first asks whether the file is
    // empty.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<DirLayout> before(30), after(30);
    std::map<std::string, std::string> oldFiles;
    // One counter numbers old and new files across all directories, so no name comes twice and no
    // twins arise.
    int number = 0;
    for (int d = 0; d < 30; ++d) {
        before[d].name = after[d].name = "dir" + std::to_string(d);
        for (int f = 0; f < 100; ++f) {
            // About one file in fifty has 40,000 to 99,999 bytes, the others up to 7,999. That
            // averages some 5,300 bytes, or about 16 MB for the 3,000 files.
            const int size = below(50) == 0 ? 40000 + below(60000) : below(8000);
            std::string data(static_cast<std::size_t>(size), '\0');
            for (char &c : data)
                c = static_cast<char>(random());
            FileLayout file{"f" + std::to_string(number++), "DAT", data};
            before[d].files.push_back(file);
            oldFiles[before[d].name + "/" + file.name + ".DAT"] = data;
            // Of 100 values, 0 to 2 delete the file, 3 to 7 flip one bit in place, 8 to 11 append
            // four bytes, and the rest leave it alone; 98 and 99 also put a new file beside it. An
            // empty file that draws 3 to 7 has no byte to flip and falls through to the appending.
            const int fate = below(100);
            if (fate < 3)
                continue; // deleted
            if (fate < 8 && !file.data.empty())
                file.data[static_cast<std::size_t>(below(static_cast<int>(file.data.size())))] ^= 0x20;
            else if (fate < 12)
                file.data += "more";
            after[d].files.push_back(file);
            if (fate >= 98)
                after[d].files.push_back({"new" + std::to_string(number++), "DAT", "added"});
        }
        // Shuffled before the expected text and the archive are made, so both follow the same
        // order whatever the shuffle yields.
        std::shuffle(after[d].files.begin(), after[d].files.end(), random);
    }
    const std::string oldArchive = flat({}, before);
    // Guards the test's own premise: if RunBytes grew past this, the files would no longer spread
    // over more than one run.
    ASSERT_GT(oldArchive.size(), std::size_t(ArchiveDiff::RunBytes + ArchiveDiff::RunBytes / 2));

    std::string expected;
    // Looking up a path that is not there yields false, which is what marks a file as deleted
    // below.
    std::map<std::string, bool> seen;
    for (const DirLayout &dir : after) {
        for (const FileLayout &file : dir.files) {
            const std::string path = dir.name + "/" + file.name + ".DAT";
            const auto old = oldFiles.find(path);
            // The verdict comes from the contents kept in memory, without any of the code under
            // test.
            expected += (old == oldFiles.end() ? "A " : old->second == file.data ? "= " : "M ") + path + "\n";
            seen[path] = true;
        }
    }
    for (const DirLayout &dir : before)
        for (const FileLayout &file : dir.files)
            if (const std::string path = dir.name + "/" + file.name + ".DAT"; !seen[path])
                expected += "D " + path + "\n";

    TempDir dir;
    EXPECT_EQ(compare(dir, oldArchive, flat({}, after)), expected);
}

TEST(ArchiveDiffTest, AnArchiveCutShortMeanwhileMakesItsEntriesTrouble)
{
    TempDir dir;
    const std::string archive = flat({{"a", "DAT", "alpha"}, {"b", "DAT", "beta"}, {"c", "DAT", "longer"}},
                                     {DirLayout{"d", {{"e", "DAT", "epsilon"}}, {}}});
    const std::string oldPath = dir.write("old.rez", archive);
    const std::string newPath = dir.write("new.rez", archive);
    ArchiveDiff diff = prepare(oldPath, newPath);
    start(diff, oldPath, newPath);
    // Short enough that even the first entry, five bytes long, cannot be read. The archives were
    // identical, so an unnoticed short read might pass for "=" here.
    fs::resize_file(newPath, 150);
    while (!diff.atEnd())
        diff.step();
    EXPECT_EQ(listing(diff), "! a.DAT: cannot be read from new.rez: Read beyond end of file\n"
                             "! b.DAT: cannot be read from new.rez: Read beyond end of file\n"
                             "! c.DAT: cannot be read from new.rez: Read beyond end of file\n"
                             "! d/e.DAT: cannot be read from new.rez: Read beyond end of file\n");
}
