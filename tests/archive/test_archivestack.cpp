/*
 * Builds small archives on disk, opens them as the layers of one stack and checks the merged tree,
 * the versions listed as replaced and the bytes read back. Layers count from 0 in load order, and
 * entries carry that number as their archive. Two helpers turn the tree and the replaced versions
 * into lines of text, so that a table of cases can state whole results. The random tests instead
 * compare the stack with a slow model of the rule, or a stack merged folder by folder with one
 * merged at once.
 */
#include "archive/archivestack.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace quarn;
using namespace quarn::test;
using namespace quarn::rezwriter;

namespace {

FileLayout file(std::string name, std::string tag, std::string data = {})
{
    return {std::move(name), std::move(tag), std::move(data)};
}

// The merged view as lines "PATH ARCHIVE", in the tree's order (a
// directory's entries, then its sub-directories); a directory with
// nothing in it as "PATH/".
std::vector<std::string> viewOf(const DirectoryTree &tree)
{
    std::vector<std::string> lines;
    // `pending` is a stack, so no recursion is needed, and children are pushed last to first to be
    // popped first to last. Each carries its path with a closing slash; the root's is empty, so a
    // wholly empty tree gives one empty line.
    std::vector<std::pair<const DirectoryNode *, std::string>> pending{{&tree.root(), ""}};
    while (!pending.empty()) {
        // A copy, not a reference: the next line destroys the element it came from.
        const auto [node, folder] = pending.back();
        pending.pop_back();
        for (const EntryRecord &entry : node->entries())
            lines.push_back(folder + std::string(entry.name.view()) + "." + std::string(entry.typeTag.view()) + " "
                            + std::to_string(entry.archive));
        if (node->entries().empty() && node->childCount() == 0)
            lines.push_back(folder);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back({node->child(i), folder + node->child(i)->text() + "/"});
    }
    return lines;
}

std::vector<std::string> viewOf(const ArchiveStack &stack)
{
    return viewOf(stack.tree());
}

// Every shadowed version as "PATH IN BY".
std::vector<std::string> shadowedOf(const ArchiveStack &stack)
{
    std::vector<std::string> lines;
    for (const ShadowedEntry &version : stack.shadowed())
        lines.push_back(stack.shadowedFolder(version) + std::string(version.entry.name.view()) + "."
                        + std::string(version.entry.typeTag.view()) + " " + std::to_string(version.entry.archive)
                        + " " + std::to_string(version.by));
    return lines;
}

std::string bytesOf(const ArchiveStack &stack, const EntryRecord &entry)
{
    // An entry's position counts only within its own archive, so the reader has to come from
    // `archiveOf(entry)`. Errors are passed on to the caller, which the test of an archive changed
    // on disk relies on.
    BinaryFile reader = stack.archiveOf(entry).reader();
    std::string bytes(static_cast<std::size_t>(entry.size), '\0');
    reader.seek(entry.position);
    reader.read(bytes.data(), bytes.size());
    return bytes;
}

class ArchiveStackTest : public ::testing::Test {
protected:
    // A failed open is only an EXPECT, since ASSERT cannot be used in a function that returns a
    // value; the test then goes on with whatever `result.archive` holds.
    std::shared_ptr<const OpenArchive> open(const std::string &name, const DirLayout &root)
    {
        const OpenResult result = openArchive(dir.write(name, buildArchive(root)));
        EXPECT_EQ(result.status, OpenResult::Status::Opened) << name;
        return result.archive;
    }

    ArchiveStack stackOf(const std::vector<DirLayout> &layers)
    {
        std::vector<std::shared_ptr<const OpenArchive>> archives;
        // The index in `layers` becomes both the archive number and part of the file name, so a
        // test can reach layer 1 on disk as layer1.rez.
        for (std::size_t i = 0; i < layers.size(); ++i)
            archives.push_back(open("layer" + std::to_string(i) + ".rez", layers[i]));
        return ArchiveStack(std::move(archives));
    }

    TempDir dir;
};

} // namespace

TEST_F(ArchiveStackTest, TheRuleOfLoadOrder)
{
    struct Case {
        const char *name;
        std::vector<DirLayout> layers;
        std::vector<std::string> view;
        // Names the archive that replaced the version next, not the one that wins in the end: with
        // x in archives 0, 1 and 2 the lines are "x.T 0 1" and "X.T 1 2". A directory replaced by
        // a file has no line of its own, only one for each file below it.
        std::vector<std::string> shadowed;
    };
    // Places in the view matter. With d, d, e, e below D, D the first D takes the place of the
    // first d, the second d's place goes, and the second D comes last: D, e, e, D. In the
    // Windows-1252 row, 0xC9 and 0xE9 are one letter in two cases, as are 0x8A and 0x9A, while
    // 0xD7 and 0xF7 are the multiplication and division signs: 0x20 apart like many letter pairs,
    // they must stay two files.
    const Case cases[] = {
        {"a later file replaces one differing only in case, in its place",
         {{"", {file("Sky", "DTX"), file("Sun", "DTX")}, {}}, {"", {file("sUN", "dtx")}, {}}},
         {"Sky.DTX 0", "sUN.dtx 1"},
         {"Sun.DTX 0 1"}},
        {"Windows-1252 letter pairs are one letter, other bytes are not",
         {{"", {file("\xC9t\x8A", "T"), file("x\xD7", "T"), file("\xB5", "T")}, {}},
          {"", {file("\xE9T\x9A", "t"), file("x\xF7", "T"), file("\xB5", "T")}, {}}},
         {"\xE9T\x9A.t 1", "x\xD7.T 0", "\xB5.T 1", "x\xF7.T 1"},
         {"\xB5.T 0 1", "\xC9t\x8A.T 0 1"}},
        {"the tag is part of the path: the same name with another tag is another file",
         {{"", {file("sky", "DTX")}, {}}, {"", {file("sky", "PCX"), file("sky", "")}, {}}},
         {"sky.DTX 0", "sky.PCX 1", "sky. 1"},
         {}},
        {"a later file replaces a directory of its path whole",
         {{"", {}, {{"a.b", {file("x", "T")}, {{"deep", {file("y", "T")}, {}}}}, {"keep", {file("k", "T")}, {}}}},
          {"", {file("A", "B")}, {}}},
         {"A.B 1", "keep/k.T 0"},
         {"a.b/deep/y.T 0 1", "a.b/x.T 0 1"}},
        {"a later directory replaces a file of its path",
         {{"", {file("a", "b"), file("c", "T")}, {}}, {"", {}, {{"A.B", {file("x", "T")}, {}}}}},
         {"c.T 0", "A.B/x.T 1"},
         {"a.b 0 1"}},
        {"a directory merges from three archives, the first text standing",
         {{"", {}, {{"Tex", {file("one", "A"), file("two", "A")}, {}}}},
          {"", {}, {{"TEX", {file("three", "A")}, {{"sub", {file("s", "A")}, {}}}}}},
          {"", {}, {{"tex", {file("ONE", "a"), file("four", "A")}, {{"SUB", {file("t", "A")}, {}}}}}}},
         {"Tex/ONE.a 2", "Tex/two.A 0", "Tex/three.A 1", "Tex/four.A 2", "Tex/sub/s.A 1", "Tex/sub/t.A 2"},
         {"Tex/one.A 0 2"}},
        {"each version is replaced by the next archive that has its path",
         {{"", {file("x", "T")}, {}}, {"", {file("X", "T")}, {}}, {"", {file("x", "t")}, {}}},
         {"x.t 2"},
         {"x.T 0 1", "X.T 1 2"}},
        {"duplicates inside one archive all stay, and a later file replaces them all",
         {{"", {file("d", "T"), file("d", "T"), file("e", "T"), file("e", "T")}, {}},
          {"", {file("D", "T"), file("D", "T")}, {}}},
         {"D.T 1", "e.T 0", "e.T 0", "D.T 1"},
         {"d.T 0 1", "d.T 0 1"}},
        {"a later archive reaches every earlier directory of a path, whatever its case",
         {{"",
           {},
           {{"d", {file("x", "T")}, {}}, {"D", {file("x", "T"), file("y", "T")}, {{"s.t", {file("z", "T")}, {}}}}}},
          {"", {}, {{"d", {file("X", "t"), file("S", "T")}, {}}}}},
         {"d/X.t 1", "d/S.T 1", "D/y.T 0"},
         {"D/s.t/z.T 0 1", "D/x.T 0 1", "d/x.T 0 1"}},
        {"several later directories of a path replace versions in every earlier one, each earlier one once",
         {{"", {}, {{"d", {file("x", "T")}, {}}, {"D", {file("x", "T"), file("y", "T")}, {}}}},
          {"", {}, {{"d", {file("X", "t")}, {}}, {"D", {file("Y", "t")}, {}}}}},
         {"d/X.t 1", "d/Y.t 1", "D/"},
         {"D/x.T 0 1", "d/x.T 0 1", "D/y.T 0 1"}},
        {"many later directories of a path merge into one, each finding what the others left",
         {{"",
           {},
           {{"d",
             {file("x", "T"), file("y", "T")},
             {{"s", {file("a", "T")}, {}}, {"t.u", {file("z", "T")}, {}}, {"k", {file("k", "T")}, {}}}}}},
          {"",
           {},
           {{"d", {file("X", "t")}, {{"N", {file("c", "T")}, {}}, {"s", {file("A", "t")}, {}}}},
            {"D", {file("T", "U")}, {}},
            {"d", {}, {{"S", {file("e", "T")}, {}}}},
            {"D", {}, {{"n", {file("b", "T")}, {}}}}}}},
         {"d/X.t 1", "d/y.T 0", "d/T.U 1", "d/s/A.t 1", "d/s/e.T 1", "d/k/k.T 0", "d/n/b.T 1", "d/n/c.T 1"},
         {"d/s/a.T 0 1", "d/t.u/z.T 0 1", "d/x.T 0 1"}},
        {"directories of one path in one archive: a file of one replaces only earlier versions below the other",
         {{"", {}, {{"p", {}, {{"x.t", {file("b", "T")}, {}}}}}},
          {"", {}, {{"p", {file("x", "t")}, {}}, {"P", {}, {{"X.T", {file("n", "T")}, {}}}}}}},
         {"p/x.t 1", "p/x.t/n.T 1"},
         {"p/x.t/b.T 0 1"}},
        {"entries that are not files are neither replaced nor replace",
         {{"", {{"odd", "", "", 7}}, {}}, {"", {{"odd", "", "", 9}, file("n", "T")}, {}}},
         {"EntType07 at 04. 0", "EntType09 at 04. 1", "n.T 1"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveStack stack = stackOf(c.layers);
        // The label is nine characters of kind, as in EntType07, then an offset that depends on
        // the archive's layout. The loop keeps those nine and what follows the first dot, and puts
        // a fixed " at 04." between, so the expected line can be written down in advance.
        std::vector<std::string> view = viewOf(stack);
        // Unrecognised entries are labelled with an offset: keep the kind.
        for (std::string &line : view)
            if (line.starts_with("EntType"))
                line = line.substr(0, 9) + " at 04." + line.substr(line.find('.') + 1);
        EXPECT_EQ(view, c.view);
        EXPECT_EQ(shadowedOf(stack), c.shadowed);
    }
}

TEST_F(ArchiveStackTest, EachFileIsReadFromItsOwnArchive)
{
    // "base b" and "mod b!" are equally long, so a read from the wrong archive shows in the bytes
    // and not in the length.
    const ArchiveStack stack = stackOf({
        {"", {file("a", "T", "base a"), file("b", "T", "base b")}, {{"d", {file("c", "T", "base c")}, {}}}},
        {"", {file("A", "T", "patch A")}, {{"D", {file("e", "T", "patch e")}, {}}}},
        {"", {file("b", "T", "mod b!")}, {}},
    });
    std::vector<std::string> read;
    // `child(0)` is d, the only sub-directory, since D merged into it. Its list starts with the
    // base's c and has the patch's e after it.
    for (const DirectoryNode *node : {&stack.tree().root(), stack.tree().root().child(0)})
        for (const EntryRecord &entry : node->entries())
            read.push_back(bytesOf(stack, entry));
    EXPECT_EQ(read, (std::vector<std::string>{"patch A", "mod b!", "base c", "patch e"}));
    // What a rip of the stack sees beside it, and what a stack names.
    EXPECT_EQ(stack.tree().root().text(), stack.base().path());
    EXPECT_EQ(stack.base().path(), dir.file("layer0.rez"));
    EXPECT_EQ(stack.archive(2).path(), dir.file("layer2.rez"));
}

TEST_F(ArchiveStackTest, WhatTheCallerStillHoldsNeverChanges)
{
    // The patch replaces a file, shadows a file by a directory and a
    // directory by a file, and adds one; "keep" it leaves alone.
    const DirLayout base{"",
                         {file("a", "T", "base a"), file("b", "T")},
                         {{"d.e", {file("c", "T")}, {}}, {"keep", {file("k", "T")}, {}}}};
    const DirLayout patch{"", {file("A", "t", "patch A"), file("D", "E"), file("n", "T")}, {{"B.t", {}, {}}}};
    // A.t takes the place of a.T; b.T makes way for the directory B.t, and the directory d.e for
    // the file D.E. That leaves three directories: the root, keep and B.t. The base has three as
    // well, but with d.e instead of B.t.
    const std::vector<std::string> merged{"A.t 1", "D.E 1", "n.T 1", "keep/k.T 0", "B.t/"};
    const std::vector<std::string> read{"a.T 0", "b.T 0", "d.e/c.T 0", "keep/k.T 0"};
    // The stack is built once while the test holds the base archive and once while it holds only
    // two of its entry lists; in both rounds what is held has to stay as it was.
    for (const bool keepsArchive : {true, false}) {
        SCOPED_TRACE(keepsArchive ? "the caller keeps the base archive" : "a view keeps the base's lists");
        auto archive = open("base.rez", base);
        const auto rootList = archive->tree().root().sharedEntries();
        // `child(1)` is keep in the base. In the stack it is `child(0)`, as d.e is gone, and the
        // check at the end of the round compares the two handles, so an equal copy of the list
        // would not pass.
        const auto keptList = archive->tree().root().child(1)->sharedEntries();
        const std::shared_ptr<const OpenArchive> kept = keepsArchive ? archive : nullptr;
        // The exchange leaves `archive` null, so in the second round the test itself no longer
        // holds the archive, only the lists taken above.
        const ArchiveStack stack({std::exchange(archive, nullptr), open("patch.rez", patch)});
        EXPECT_EQ(viewOf(stack), merged);
        EXPECT_EQ(stack.tree().nodeCount(), 3);
        EXPECT_EQ(bytesOf(stack, stack.tree().root().entries()[0]), "patch A");
        EXPECT_EQ(stack.base().path(), dir.file("base.rez"));
        if (kept) {
            EXPECT_EQ(viewOf(kept->tree()), read);
            EXPECT_EQ(kept->tree().nodeCount(), 3);
        }
        std::vector<std::string> rootLines;
        for (const EntryRecord &entry : *rootList)
            rootLines.push_back(std::string(entry.name.view()) + "." + std::string(entry.typeTag.view()));
        EXPECT_EQ(rootLines, (std::vector<std::string>{"a.T", "b.T"}));
        // A directory no later archive touches is not copied.
        EXPECT_EQ(stack.tree().root().child(0)->sharedEntries(), keptList);
    }
}

TEST_F(ArchiveStackTest, AStackOfOneIsTheArchiveItself)
{
    // x.T and X.t are one path, yet both stay: an archive replaces only what earlier archives
    // have.
    const auto archive = open("one.rez", {"", {file("x", "T"), file("X", "t")}, {}});
    const ArchiveStack stack(archive);
    EXPECT_EQ(&stack.tree(), &archive->tree());
    EXPECT_EQ(&stack.base(), archive.get());
    EXPECT_EQ(stack.count(), 1);
    EXPECT_TRUE(stack.shadowed().empty());
    EXPECT_EQ(viewOf(stack), (std::vector<std::string>{"x.T 0", "X.t 0"}));
    EXPECT_EQ(&ArchiveStack(std::vector{archive}).tree(), &archive->tree());
}

TEST_F(ArchiveStackTest, TheReadablePartOfADamagedArchiveCounts)
{
    // The root directory comes last: cut into its last entry, the patch
    // still has its first file.
    std::string patch = buildArchive({"", {file("a", "T", "patch a"), file("b", "T", "patch b")}, {}});
    // Three bytes fall within the entry of b, so a stays readable and b falls back to the base's
    // version.
    patch.resize(patch.size() - 3);
    const OpenResult damaged = openArchive(dir.write("patch.rez", patch));
    ASSERT_EQ(damaged.status, OpenResult::Status::Damaged);
    const ArchiveStack stack({open("base.rez", {"", {file("a", "T", "base a"), file("b", "T", "base b")}, {}}),
                              damaged.archive});
    EXPECT_EQ(viewOf(stack), (std::vector<std::string>{"a.T 1", "b.T 0"}));
    EXPECT_EQ(bytesOf(stack, stack.tree().root().entries()[0]), "patch a");
    EXPECT_EQ(bytesOf(stack, stack.tree().root().entries()[1]), "base b");
}

TEST_F(ArchiveStackTest, AnArchiveChangedOnDiskIsToldByItsEntriesAlone)
{
    ArchiveStack stack = stackOf({{"", {file("a", "T", "base a")}, {}}, {"", {file("b", "T", "patch b")}, {}}});
    // -1 means that no archive has changed; otherwise the result is the archive's number.
    EXPECT_EQ(stack.changedArchive(), -1);
    // "other b" is as long as "patch b", so the size of the data gives no hint of the change.
    writeFile(dir.file("layer1.rez"), buildArchive({"", {file("b", "T", "other b")}, {}}));
    EXPECT_EQ(stack.changedArchive(), 1);
    const EntryList &entries = stack.tree().root().entries();
    EXPECT_EQ(bytesOf(stack, entries[0]), "base a");
    EXPECT_EQ(errorOf([&] { bytesOf(stack, entries[1]); }), ArchiveChangedText);
}

TEST_F(ArchiveStackTest, DeepNestingIsMergedAndReleasedWithoutRecursion)
{
    // At 100,000 levels a function calling itself once a level would be likely to exhaust the call
    // stack and end the whole test program, in merging or when the trees are released at the end
    // of the test.
    const OpenResult deep = openArchive(dir.write("deep.rez", deepChainArchive(100'000)));
    ASSERT_NE(deep.archive, nullptr);
    // The same archive twice makes every directory meet one of its own path, so the merge goes
    // down to the bottom and must add no node.
    const ArchiveStack merged({deep.archive, deep.archive});
    EXPECT_EQ(merged.tree().nodeCount(), deep.archive->tree().nodeCount());
}

TEST_F(ArchiveStackTest, AStackHoldsOneTo256Archives)
{
    const auto archive = open("one.rez", {"", {file("x", "T")}, {}});
    EXPECT_THROW(ArchiveStack(std::vector<std::shared_ptr<const OpenArchive>>{}), std::invalid_argument);
    // One above the limit fails, and the limit itself works: 256 archives are numbered 0 to 255,
    // so x comes from 255 and the 255 versions before it are shadowed.
    EXPECT_THROW(ArchiveStack(std::vector(ArchiveStack::MaxArchives + 1, archive)), std::invalid_argument);
    const ArchiveStack full(std::vector(ArchiveStack::MaxArchives, archive));
    EXPECT_EQ(viewOf(full), (std::vector<std::string>{"x.T 255"}));
    EXPECT_EQ(full.shadowed().size(), 255u);
}

namespace {

// The rule of load order at the level of whole paths, the slow way: a
// version is gone when a later archive has a file at its path or above it,
// or a directory at a file's path; the next such archive replaces it.
struct ModelItem {
    int archive;
    // A file's last step is its name, a dot and its tag, so a file a with tag t and a directory
    // called a.t have the same path.
    std::vector<std::string> steps; // folded
    bool file;
};

std::string folded(std::string_view text)
{
    std::string key;
    // The cast to an unsigned byte matters for bytes from 0x80 up, which are negative where char
    // is signed. Each byte gives one byte, so the length stays.
    for (const char c : text)
        key += static_cast<char>(foldedCase(static_cast<std::uint8_t>(c)));
    return key;
}

std::string joined(const std::vector<std::string> &steps)
{
    std::string path;
    for (const std::string &step : steps)
        path += (path.empty() ? "" : "/") + step;
    return path;
}

bool replaces(const ModelItem &later, const ModelItem &earlier)
{
    // The length test has to come before std::equal, which reads as many steps of `earlier` as
    // `later` has.
    if (later.archive <= earlier.archive || later.steps.size() > earlier.steps.size()
        || !std::equal(later.steps.begin(), later.steps.end(), earlier.steps.begin()))
        return false;
    // Here `later` is at the path of `earlier` or above it. A later file a.t removes an earlier
    // a.t/b.t, a later directory a.t removes only an earlier file a.t, and two directories of one
    // path merge, so neither is replaced.
    return later.file || (earlier.file && later.steps.size() == earlier.steps.size());
}

// `steps` is one buffer for the whole descent: each push is undone before the return, and items
// take copies. Calls must come in load order, as the random test takes the first match in `items`
// for the next archive.
void itemsOf(const DirLayout &dir, int archive, std::vector<std::string> &steps, std::vector<ModelItem> &items)
{
    for (const FileLayout &f : dir.files) {
        steps.push_back(folded(f.name + "." + f.tag));
        items.push_back({archive, steps, true});
        steps.pop_back();
    }
    for (const DirLayout &sub : dir.dirs) {
        steps.push_back(folded(sub.name));
        items.push_back({archive, steps, false});
        itemsOf(sub, archive, steps, items);
        steps.pop_back();
    }
}

DirLayout randomDir(std::mt19937 &random, int depth)
{
    // Few names in both cases, so that layers often collide; a.t as a directory also meets a file
    // a with tag t.
    static const char *const folders[] = {"a", "A", "b", "a.t", "A.T"};
    static const char *const names[] = {"a", "A", "b"};
    static const char *const tags[] = {"t", "T"};
    DirLayout dir;
    for (int i = std::uniform_int_distribution(0, 3)(random); i > 0; --i)
        dir.files.push_back({names[random() % 3], tags[random() % 2], {}});
    if (depth < 3)
        for (int i = std::uniform_int_distribution(0, 3)(random); i > 0; --i) {
            dir.dirs.push_back(randomDir(random, depth + 1));
            dir.dirs.back().name = folders[random() % 5];
        }
    return dir;
}

} // namespace

TEST_F(ArchiveStackTest, RandomStacksFollowTheRuleOfWholePaths)
{
    // A fixed seed, so the round named in a failure comes up again on the next run with the same
    // library.
    std::mt19937 random(1234);
    for (int round = 0; round < 1500; ++round) {
        std::vector<DirLayout> layers;
        std::vector<ModelItem> items;
        for (int i = std::uniform_int_distribution(2, 4)(random); i > 0; --i) {
            layers.push_back(randomDir(random, 0));
            std::vector<std::string> steps;
            itemsOf(layers.back(), static_cast<int>(layers.size()) - 1, steps, items);
        }
        // Multisets, because duplicates inside one archive all stay and must be counted; folders
        // form a set, because case twins may stay side by side in the tree and fold to one path.
        std::multiset<std::string> files;
        std::multiset<std::string> shadowed;
        std::set<std::string> folders;
        for (const ModelItem &item : items) {
            // `items` runs in load order, so the first match is in the lowest later archive, the
            // one that `by` should name.
            const auto by = std::find_if(items.begin(), items.end(),
                                         [&](const ModelItem &later) { return replaces(later, item); });
            const std::string line = joined(item.steps) + " " + std::to_string(item.archive);
            // A replaced directory goes into none of the sets: its files are items of their own
            // and get their lines from that.
            if (by == items.end() && item.file)
                files.insert(line);
            else if (by == items.end())
                folders.insert(joined(item.steps));
            else if (item.file)
                shadowed.insert(line + " " + std::to_string(by->archive));
        }

        const ArchiveStack stack = stackOf(layers);
        std::multiset<std::string> gotFiles;
        std::set<std::string> gotFolders;
        std::vector<std::pair<const DirectoryNode *, std::vector<std::string>>> pending{{&stack.tree().root(), {}}};
        std::string key;
        while (!pending.empty()) {
            auto [node, steps] = pending.back();
            pending.pop_back();
            if (!steps.empty())
                gotFolders.insert(joined(steps));
            for (const EntryRecord &entry : node->entries()) {
                ArchiveStack::fileKey(key, entry);
                steps.push_back(key);
                gotFiles.insert(joined(steps) + " " + std::to_string(entry.archive));
                steps.pop_back();
            }
            for (int i = 0; i < node->childCount(); ++i) {
                steps.push_back(folded(node->child(i)->text()));
                pending.push_back({node->child(i), steps});
                steps.pop_back();
            }
        }
        std::multiset<std::string> gotShadowed;
        for (const ShadowedEntry &version : stack.shadowed()) {
            ArchiveStack::fileKey(key, version.entry);
            // `shadowedFolder` is empty or ends with a slash, so the key can follow directly,
            // which gives the form that `joined` gives above.
            gotShadowed.insert(folded(stack.shadowedFolder(version)) + key + " "
                               + std::to_string(version.entry.archive) + " " + std::to_string(version.by));
        }
        ASSERT_EQ(gotFiles, files) << "round " << round;
        ASSERT_EQ(gotFolders, folders) << "round " << round;
        ASSERT_EQ(gotShadowed, shadowed) << "round " << round;
    }
}

// Directories merged as a window shows them, in any order, come out as when
// merged all at once; one merged stays as it is, and has every version its
// files replace already among the shadowed ones.
TEST_F(ArchiveStackTest, DirectoriesMergedWhenAskedForMergeAsAllAtOnce)
{
    std::mt19937 random(4321);
    for (int round = 0; round < 400; ++round) {
        std::vector<DirLayout> layers;
        for (int i = std::uniform_int_distribution(2, 4)(random); i > 0; --i)
            layers.push_back(randomDir(random, 0));
        const ArchiveStack whole = stackOf(layers);
        // The same layers twice: `browsed` is asked for single folders first, `whole` only for the
        // finished tree.
        const ArchiveStack browsed = stackOf(layers);

        // Folders asked for: the lines of each, and the paths of its files.
        struct Asked {
            const DirectoryNode *node;
            std::vector<std::string> lines;
            std::string folder; // folded, each step followed by '/'
        };
        std::vector<Asked> asked;
        // Only one level, with the names of sub-directories and nothing from inside them, since
        // those may not be merged yet when the lines are taken.
        const auto linesOf = [](const DirectoryNode &node) {
            std::vector<std::string> lines;
            for (const EntryRecord &entry : node.entries())
                lines.push_back(std::string(entry.name.view()) + "." + std::string(entry.typeTag.view()) + " "
                                + std::to_string(entry.archive));
            for (int i = 0; i < node.childCount(); ++i)
                lines.push_back(node.child(i)->text() + "/");
            return lines;
        };
        std::multiset<std::string> shadowedSoFar;
        for (int walk = std::uniform_int_distribution(1, 6)(random); walk > 0; --walk) {
            const DirectoryNode *node = &browsed.sharedTreeSoFar()->root();
            std::string folder;
            while (node->childCount() > 0 && random() % 4 != 0) {
                node = node->child(static_cast<int>(random() % static_cast<unsigned>(node->childCount())));
                folder += folded(node->text()) + "/";
                browsed.mergeFolder(*node);
                asked.push_back({node, linesOf(*node), folder});
            }
        }
        std::string key;
        // Has to come before the comparisons below: viewOf asks for the whole tree, after which
        // every version would be listed and the last check could not fail.
        browsed.shadowedSince(0, [&](const ShadowedEntry &version, const std::string &in) {
            ArchiveStack::fileKey(key, version.entry);
            shadowedSoFar.insert(folded(in) + key + " " + std::to_string(version.entry.archive));
        });

        ASSERT_EQ(viewOf(browsed), viewOf(whole)) << "round " << round;
        ASSERT_EQ(shadowedOf(browsed), shadowedOf(whole)) << "round " << round;
        for (const Asked &folder : asked) {
            ASSERT_EQ(linesOf(*folder.node), folder.lines) << "round " << round << " " << folder.folder;
            // For a folder asked for, each version finally listed directly in it must have been
            // known after the walks.
            for (const ShadowedEntry &version : browsed.shadowed()) {
                ArchiveStack::fileKey(key, version.entry);
                if (folded(browsed.shadowedFolder(version)) == folder.folder) {
                    ASSERT_TRUE(shadowedSoFar.contains(folder.folder + key + " "
                                                       + std::to_string(version.entry.archive)))
                        << "round " << round << " " << folder.folder << key;
                }
            }
        }
    }
}

// A window asks for directories one by one; of N directories of one path
// (case twins side by side), each asked for after the first finds itself
// merged already, as their sub-directories do: the walk grows with N, not
// with N times N.
TEST_F(ArchiveStackTest, CaseTwinsAskedForOneByOneAreWalkedOnce)
{
    // The bound grows with the number of twins: 1200 folders for 200 and 2400 for 400, where 200
    // walks over 200 twins would already be 40,000.
    for (const int twins : {200, 400}) {
        DirLayout base{"", {}, {}};
        // Twins alternate a, A, a, A, each with its own b, so the one a/B of the mod concerns them
        // all.
        for (int i = 0; i < twins; ++i)
            base.dirs.push_back({i % 2 ? "A" : "a", {}, {{"b", {file("f", "DTX", "f")}, {}}}});
        const DirLayout mod{"", {}, {{"a", {}, {{"B", {file("g", "DTX", "g")}, {}}}}}};
        const ArchiveStack browsed = stackOf({base, mod});
        const ArchiveStack whole = stackOf({base, mod});

        const DirectoryNode &root = browsed.sharedTreeSoFar()->root();
        // First all twins, then the b in each, which is read only once its twin is merged.
        for (int level = 0; level < 2; ++level)
            for (int i = 0; i < root.childCount(); ++i) {
                const DirectoryNode *twin = root.child(i);
                browsed.mergeFolder(level == 0 ? *twin : *twin->child(0));
            }
        // Each level of the path walks every twin once, and once more to
        // merge them at its end.
        EXPECT_LE(browsed.foldersWalked(), std::size_t(6 * twins)) << twins << " twins";
        // Only now is the full tree asked for, so the count above covers the single requests
        // alone.
        EXPECT_EQ(viewOf(browsed), viewOf(whole)) << twins << " twins";
        EXPECT_EQ(shadowedOf(browsed), shadowedOf(whole)) << twins << " twins";
    }
}
