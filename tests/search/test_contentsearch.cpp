// The search of archive files' bytes, against a plain search of the same
// bytes: text folded or not, hex, matches across a read's end, patterns
// longer than files, overlapping matches, stacks and damaged entries.

#include "archive/archivestack.h"
#include "archive/rezreader.h"
#include "export/bulkplan.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "search/contentsearch.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
using rezwriter::FileLayout;

namespace {

using Detail = ContentSearch::Detail;
using Status = ContentSearch::Status;

// One file's result, in a form that both the real search and the plain one can fill, so that a
// single == compares them. A first of -1 means no match; offsets stays empty unless the detail is
// Matches.
struct Found {
    Status status = Status::Waiting;
    std::int64_t count = 0;
    std::int64_t first = -1;
    std::vector<std::int64_t> offsets; // Detail::Matches
    bool operator==(const Found &) const = default;
};

// Lets a failed EXPECT_EQ print both results in words instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Found &found)
{
    out << "status " << int(found.status) << ", count " << found.count << ", first " << found.first << ", offsets";
    for (const std::int64_t offset : found.offsets)
        out << " " << offset;
    return out;
}

// Every file of the stack that a rip would write, by its path.
std::map<std::string, EntryRecord> filesOf(const ArchiveStack &stack)
{
    std::map<std::string, EntryRecord> files;
    // The plan settles which version of a path counts in a stack, so the tests search the same
    // entries that a rip would write.
    BulkPlan plan(stack.tree().root());
    for (const BulkPlan::Item &item : plan.items())
        if (item.action == BulkPlan::Action::Rip)
            files.emplace(plan.internalPath(item), item.entry);
    return files;
}

std::shared_ptr<const ArchiveStack> stackOf(const std::vector<std::string> &paths)
{
    std::vector<std::shared_ptr<const OpenArchive>> archives;
    // The order of the paths matters: where two archives hold the same path, the later one wins.
    for (const std::string &path : paths)
        archives.push_back(openArchive(path).archive);
    return std::make_shared<const ArchiveStack>(std::move(archives));
}

// The search of every file of `stack`, run to its end, by path; each
// match's context is checked against the file's bytes on the way.
std::map<std::string, Found> searched(const std::shared_ptr<const ArchiveStack> &stack, const SearchPattern &pattern,
                                      Detail detail, const std::map<std::string, std::string> &bytes = {})
{
    const std::map<std::string, EntryRecord> files = filesOf(*stack);
    std::vector<std::string> paths;
    std::vector<EntryRecord> entries;
    // The two vectors run in parallel, in the map's order: the file number the search reports is
    // an index into both.
    for (const auto &[path, entry] : files) {
        paths.push_back(path);
        entries.push_back(entry);
    }
    ContentSearch search(pattern, stack, entries, detail);
    search.start();
    std::map<std::string, Found> found;
    std::vector<bool> settled(entries.size(), false);
    // Takes over the files settled since the last call. It must run once after start() and once
    // after each step(), or a file is missed or counted as settled twice.
    auto takeSettled = [&] {
        for (const std::uint32_t f : search.settled()) {
            EXPECT_FALSE(settled[f]) << paths[f] << " settled twice";
            settled[f] = true;
            const ContentSearch::File &file = search.files()[f];
            found[paths[f]].status = file.status;
            found[paths[f]].count = file.count;
            found[paths[f]].first = file.first;
        }
    };
    // Files too short for the pattern settle in start() itself. If that holds for all of them, the
    // loop below never runs, so they have to be taken here.
    takeSettled();
    while (!search.atEnd()) {
        search.step();
        // Matches are taken before the newly settled files, because one step may bring a file's
        // last matches and settle it too; the other order would report those matches as late.
        for (const ContentSearch::Match &match : search.matches()) {
            EXPECT_FALSE(settled[match.file]) << paths[match.file] << ": a match after it was settled";
            found[paths[match.file]].offsets.push_back(match.offset);
            if (const auto file = bytes.find(paths[match.file]); file != bytes.end()) {
                // The context begins ContextBytes before the match, or at the file's start if that
                // is nearer: a match at offset 0 gives from 0 and matchAt 0. At the other end
                // substr() cuts the expected text at the file's end.
                const std::int64_t from = std::max<std::int64_t>(0, match.offset - ContentSearch::ContextBytes);
                const std::int64_t shown = std::min<std::int64_t>(ContentSearch::ShownBytes, pattern.bytes().size());
                EXPECT_EQ(search.context(match), file->second.substr(from, match.offset + shown
                                                                               + ContentSearch::ContextBytes - from));
                EXPECT_EQ(match.matchAt, match.offset - from);
            }
        }
        takeSettled();
    }
    // Reaching the end is not enough: a file that was dropped without a result would otherwise go
    // unnoticed.
    for (std::size_t f = 0; f < settled.size(); ++f)
        EXPECT_TRUE(settled[f]) << paths[f] << " never settled";
    return found;
}

// The plain search: every position of `bytes` where the pattern starts.
Found bruteForce(std::string bytes, const SearchPattern &pattern, Detail detail)
{
    // Only the file's bytes need folding here, in this function's own copy; a pattern that ignores
    // case already holds folded bytes.
    if (pattern.ignoresCase())
        for (char &c : bytes)
            c = static_cast<char>(foldedCase(static_cast<std::uint8_t>(c)));
    Found found{Status::Searched, 0, -1, {}};
    const std::string &needle = pattern.bytes();
    // The sum on the left keeps a needle longer than the file from wrapping an unsigned
    // subtraction; the loop then simply doesn't run. Moving on by one byte finds overlapping
    // matches: "aaa" in "aaaa" at 0 and 1.
    for (std::size_t at = 0; at + needle.size() <= bytes.size(); ++at) {
        if (bytes.compare(at, needle.size(), needle) != 0)
            continue;
        if (found.count++ == 0)
            found.first = static_cast<std::int64_t>(at);
        // With Detail::Files the first match answers the question, so the count is at most 1 and
        // no offset is kept.
        if (detail == Detail::Files)
            break;
        if (detail == Detail::Matches)
            found.offsets.push_back(static_cast<std::int64_t>(at));
    }
    return found;
}

// Writes one archive whose files cover the edge cases: empty, shorter than the pattern, NUL bytes,
// accented letters, and a file that takes several reads.
class ContentSearchTest : public ::testing::Test {
protected:
    static constexpr std::int64_t Run = ContentSearch::RunBytes;

    void SetUp() override
    {
        // A file of more than two reads, with a needle across the end of
        // the first and one ending at the file's end.
        std::string big(static_cast<std::size_t>(2 * Run + 1000), 'x');
        // Offsets in the big file: 0 for the first needle, then Run - 3, which leaves three
        // letters on each side of the first read's end. RIFF has its R as the last byte of the
        // second read and IFF in the third. The upper-case NEEDLE at the very end counts only when
        // case is folded.
        big.replace(0, 6, "needle");
        big.replace(Run - 3, 6, "needle");
        big.replace(2 * Run - 1, 4, "RIFF");
        big.replace(big.size() - 6, 6, "NEEDLE");
        // riff.WAV is given its length, 23, because a plain literal would end at its first NUL.
        files = {
            {"plain.TXT", "The quick brown fox jumps over the lazy dog. THE END. the end."},
            {"accents.TXT", "Caf\xC9 caf\xE9 \x8A\x9A \x9F\xFF Caf\xE9"},
            {"aaaa.TXT", "aaaa"},
            {"riff.WAV", std::string("RIFF\x10\x00\x00\x00WAVEfmt \x00\xFF\x00RIFF", 23)},
            {"short.TXT", "ab"},
            {"empty.TXT", ""},
            {"big.DAT", big},
        };
        std::vector<FileLayout> layout;
        for (const auto &[path, data] : files) {
            // The archive keeps name and extension apart, so each path is split at its dot; the
            // search must put them together again to give the same keys as this map.
            const auto dot = path.find('.');
            layout.push_back({path.substr(0, dot), path.substr(dot + 1), data});
        }
        archive = dir.write("test.rez", rezwriter::buildArchive(DirLayout{"", layout, {}}));
    }

    TempDir dir;
    std::map<std::string, std::string> files; // by path
    std::string archive;
};

} // namespace

TEST_F(ContentSearchTest, FindsWhatAPlainSearchOfTheSameBytesFinds)
{
    // One byte longer than plain.TXT, so that file can't hold it, while big.DAT is long enough and
    // has to be read in vain.
    const std::string longer = files["plain.TXT"] + "!";
    // The totals are counted by hand, as a check on bruteForce() too. The folded \xC5\xB8 gives 3,
    // for example: 0x9F and 0xFF in accents.TXT, and the lone 0xFF byte in riff.WAV, which is the
    // same letter in this code page.
    const struct {
        const char *name;
        SearchPattern pattern;
        std::int64_t total; // matches in all files together
    } cases[] = {
        {"text, case kept", SearchPattern::text("the"), 2},
        {"text, case folded", SearchPattern::text("the", LetterCase::Ignore), 4},
        {"Latin-1 letters folded", SearchPattern::text("CAF\xC3\x89", LetterCase::Ignore), 3},
        {"Windows-1252 letter pairs folded", SearchPattern::text("\xC5\xA0 \xC5\xB8", LetterCase::Ignore), 1},
        {"\xC5\xA0 folds to its pair", SearchPattern::text("\xC5\xA0", LetterCase::Ignore), 2},
        {"\xC5\xB8 folds to its pair", SearchPattern::text("\xC5\xB8", LetterCase::Ignore), 3},
        {"hex", SearchPattern::hex("52 49 46 46"), 3},
        {"hex with a NUL and 0xFF", SearchPattern::hex("00ff00"), 1},
        {"across the end of a read", SearchPattern::text("needle"), 2},
        {"across a read, folded", SearchPattern::text("NEEDLE", LetterCase::Ignore), 3},
        {"one byte", SearchPattern::text("a"), 9},
        {"overlapping", SearchPattern::text("aaa"), 2},
        {"longer than some files", SearchPattern::text(longer), 0},
        {"no match", SearchPattern::text("zebra"), 0},
    };
    for (const auto &c : cases) {
        for (const Detail detail : {Detail::Files, Detail::Counts, Detail::Matches}) {
            SCOPED_TRACE(std::string(c.name) + ", detail " + std::to_string(int(detail)));
            const std::map<std::string, Found> found = searched(stackOf({archive}), c.pattern, detail, files);
            std::int64_t total = 0;
            for (const auto &[path, data] : files) {
                EXPECT_EQ(found.at(path), bruteForce(data, c.pattern, detail)) << path;
                total += found.at(path).count;
            }
            // Detail::Files stops at a file's first match, so its total is the number of files
            // with a match and can't be compared.
            if (detail != Detail::Files) {
                EXPECT_EQ(total, c.total);
            }
        }
    }
}

TEST_F(ContentSearchTest, APatternLongerThanEveryFileReadsNothing)
{
    // 3 * Run bytes against the 2 * Run + 1000 of big.DAT, the longest file.
    const std::string pattern(static_cast<std::size_t>(3 * Run), 'x');
    ContentSearch search(SearchPattern::text(pattern), stackOf({archive}), {filesOf(*stackOf({archive})).at("big.DAT")});
    search.start();
    // No step() has run: start() alone settles the file, as Searched with no matches rather than
    // as Waiting.
    EXPECT_TRUE(search.atEnd());
    EXPECT_EQ(search.bytesToRead(), 0);
    ASSERT_EQ(search.settled().size(), 1u);
    EXPECT_EQ(search.files()[0].status, Status::Searched);
    EXPECT_EQ(search.files()[0].count, 0);
}

TEST_F(ContentSearchTest, APatternLongerThanAReadFindsItsMatchesOnce)
{
    // Part of the big file, longer than a read, that starts at its needle
    // across the first read's end.
    const SearchPattern pattern = SearchPattern::text(files["big.DAT"].substr(Run - 3, Run + 10));
    const std::map<std::string, Found> found = searched(stackOf({archive}), pattern, Detail::Matches, files);
    EXPECT_EQ(found.at("big.DAT"), (Found{Status::Searched, 1, Run - 3, {Run - 3}}));
}

TEST_F(ContentSearchTest, ManyMatchesComeAStepAtATimeInOrder)
{
    // Three full runs of matches and five more, so the search has to stop inside one.DAT and go on
    // from there without losing or repeating a match. two.DAT then shows that its offsets start
    // again from 0.
    const std::int64_t many = 3 * ContentSearch::MaxMatchesPerRun + 5;
    const std::string data(static_cast<std::size_t>(many), 'a');
    const std::string path = dir.write("many.rez", rezwriter::buildArchive(DirLayout{
                                                       "", {{"one", "DAT", data}, {"two", "DAT", "a"}}, {}}));
    const std::map<std::string, Found> found
        = searched(stackOf({path}), SearchPattern::text("a"), Detail::Matches, {{"one.DAT", data}, {"two.DAT", "a"}});
    Found expected{Status::Searched, many, 0, {}};
    for (std::int64_t i = 0; i < many; ++i)
        expected.offsets.push_back(i);
    EXPECT_EQ(found.at("one.DAT"), expected);
    EXPECT_EQ(found.at("two.DAT"), (Found{Status::Searched, 1, 0, {0}}));
}

TEST_F(ContentSearchTest, AStackIsSearchedAsItResolvesPaths)
{
    // PLAIN.txt differs from plain.TXT in letter case alone and still replaces it, as paths are
    // resolved without regard to case.
    const std::string mod = dir.write("mod.rez", rezwriter::buildArchive(DirLayout{
                                                     "", {{"PLAIN", "txt", "the cat"}, {"new", "TXT", "the new"}}, {}}));
    const std::map<std::string, Found> found
        = searched(stackOf({archive, mod}), SearchPattern::text("the"), Detail::Counts);
    // The mod's version alone, by its own name.
    EXPECT_EQ(found.count("plain.TXT"), 0u);
    // The count tells the versions apart: "the cat" holds one match, the replaced text two.
    EXPECT_EQ(found.at("PLAIN.txt"), (Found{Status::Searched, 1, 0, {}}));
    EXPECT_EQ(found.at("new.TXT"), (Found{Status::Searched, 1, 0, {}}));
    EXPECT_EQ(found.at("accents.TXT").count, 0);
}

TEST_F(ContentSearchTest, EntriesOutsideTheArchiveAreToldNotRead)
{
    rezwriter::RezImage image;
    const auto data = static_cast<std::int32_t>(image.appendBytes("the data, and the rest"));
    const std::int32_t root = image.size();
    // Both good entries are 8 bytes long: "the data", and from four bytes further on "data, an".
    // The others run past the archive's end, start before it or have a negative size.
    image.appendFileEntry(data, 8, rezwriter::tagBytes("DAT"), "inside");
    image.appendFileEntry(data + 4, 8, rezwriter::tagBytes("DAT"), "overlapping");
    image.appendFileEntry(data, 1 << 30, rezwriter::tagBytes("DAT"), "huge");
    image.appendFileEntry(-5, 8, rezwriter::tagBytes("DAT"), "before");
    image.appendFileEntry(data, -1, rezwriter::tagBytes("DAT"), "negative");
    image.setRoot(root, image.size() - root);
    const std::string path = dir.write("damaged.rez", image.bytes());
    const std::shared_ptr<const ArchiveStack> stack = stackOf({path});
    // inside, overlapping, huge, before, negative: in the root's order.
    std::vector<EntryRecord> entries;
    // Taken straight from the root instead of through filesOf(), so that no plan can leave a
    // damaged entry out.
    for (int i = 0; i < stack->tree().root().entries().count(); ++i)
        entries.push_back(stack->tree().root().entries()[i]);
    ASSERT_EQ(entries.size(), 5u);
    ContentSearch search(SearchPattern::text("dat"), stack, entries);
    search.start();
    // 8 + 8: bytes that two entries share count for each of them, and entries outside the archive
    // add nothing.
    EXPECT_EQ(search.bytesToRead(), 16);
    while (!search.atEnd())
        search.step();
    const Status expected[] = {Status::Searched, Status::Searched, Status::Outside, Status::Outside, Status::Outside};
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(search.files()[i].status, expected[i]) << i;
    EXPECT_EQ(search.files()[0].first, 4); // "the data"
    EXPECT_EQ(search.files()[1].first, 0); // "data, an"
}

TEST_F(ContentSearchTest, AnArchiveRewrittenMeanwhileIsToldNotSearched)
{
    const std::string path =
        dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {{"note", "TXT", "nothing here"}}, {}}));
    const std::shared_ptr<const ArchiveStack> stack = stackOf({path});
    // The entries are read and the search started before the rewrite, so the search holds what it
    // knew of the old file.
    std::vector<EntryRecord> entries(stack->tree().root().entries().begin(), stack->tree().root().entries().end());
    ContentSearch search(SearchPattern::text("needle"), stack, entries);
    search.start();
    // The same size, other bytes: the file's times tell it.
    std::string bytes = readFile(path);
    // Both texts are 12 bytes long. The new one holds the pattern, so a search that read it would
    // report a match.
    bytes.replace(bytes.find("nothing here"), 12, "needle here!");
    {
        // Opening for reading and writing doesn't truncate: the bytes are replaced in the same
        // file and its size never changes. The inner block closes the stream, so everything is
        // written before the step.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        search.step();
        FAIL() << "the rewritten archive was searched";
    } catch (const IoError &error) {
        EXPECT_EQ(error.code(), FileChanged);
    }
    // The step that throws must leave no half result behind.
    EXPECT_TRUE(search.matches().empty());
    EXPECT_EQ(search.files()[0].count, 0);
}
