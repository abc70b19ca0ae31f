/*
 * Pins down how folder and file paths become keys, signatures and hashes. A key is the text with
 * its letters folded to lower case; a file's key joins name and tag with a dot. Several functions
 * reach the same result by different ways, with or without building the key, and must agree, or a
 * lookup would miss entries that are there. The checks therefore compare them with each other and
 * with values written out.
 */
#include "archive/archivestack.h"
#include "archive/pathkey.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace quarn;
using namespace quarn::test;

namespace {

// The tag is assigned from a view with its own length, so a NUL can stand inside it.
EntryRecord entryWithTag(std::string_view name, std::string_view tagBytes)
{
    EntryRecord entry = makeEntry(name, "");
    entry.typeTag.assign(tagBytes);
    return entry;
}

} // namespace

TEST(PathKeyTest, KeysFoldLettersAsTheCodePagePairsThem)
{
    struct Case {
        const char *name;
        std::string text;
        std::string key;
    };
    // Case pairs are not one fixed distance apart: 0xC9 to 0xE9 is 0x20, 0x8A to 0x9A is 0x10, and
    // 0x9F goes to 0xFF. 0xD7 lies among the capitals but has no pair, so it must stay.
    const Case folders[] = {
        {"ASCII letters", "TexTures", "textures"},
        {"Latin-1 letters and the four of 0x80 to 0x9F", "\xC9\xDE\x8A\x8C\x8E\x9F", "\xE9\xFE\x9A\x9C\x9E\xFF"},
        {"the multiplication sign and other bytes are their own", "\xD7\xB5_1.", "\xD7\xB5_1."},
        {"empty", "", ""},
    };
    // Starts filled, and is reused for each case, to show that a key replaces what the string held
    // rather than adding to it.
    std::string key = "left over";
    for (const Case &c : folders) {
        SCOPED_TRACE(c.name);
        pathkey::folderKey(key, c.text);
        EXPECT_EQ(key, c.key);
        EXPECT_TRUE(pathkey::isFolderKey(c.key, c.text));
        ArchiveStack::folderKey(key, c.text);
        EXPECT_EQ(key, c.key);
    }
    // One text is a letter short and the other differs only in its last letter, so neither length
    // nor a common start is enough.
    EXPECT_FALSE(pathkey::isFolderKey("textures", "TexTure"));
    EXPECT_FALSE(pathkey::isFolderKey("texturez", "TexTures"));
}

TEST(PathKeyTest, AFileKeyIsNameDotTagAsFarAsANul)
{
    struct Case {
        const char *name;
        EntryRecord entry;
        std::string key;
    };
    // The dot is there even without name or tag. The NUL case gives its length, 3, because a plain
    // literal would end at the NUL by itself.
    const Case files[] = {
        {"name and tag", makeEntry("Sky", "DTX"), "sky.dtx"},
        {"a tag cut at a NUL", entryWithTag("Sky", std::string("T\0X", 3)), "sky.t"},
        {"neither name nor tag", makeEntry("", ""), "."},
        {"a dot in the name", makeEntry("A.B", "c"), "a.b.c"},
    };
    std::string key = "left over";
    for (const Case &c : files) {
        SCOPED_TRACE(c.name);
        pathkey::fileKey(key, c.entry);
        EXPECT_EQ(key, c.key);
        EXPECT_TRUE(pathkey::isFileKey(c.key, c.entry));
        ArchiveStack::fileKey(key, c.entry);
        EXPECT_EQ(key, c.key);
    }
    // Another name, tag or length is another key.
    for (const char *other : {"sky.dtz", "skx.dtx", "sky.dt", "skydtx.", "sky.dtx.", "sky-dtx"})
        EXPECT_FALSE(pathkey::isFileKey(other, makeEntry("SKY", "dtx"))) << other;
}

TEST(PathKeyTest, SignaturesAndHashesAreThoseOfTheKey)
{
    // Written-out numbers catch a change made to both ways of computing a signature at once, which
    // the comparisons below would not notice.
    EXPECT_EQ(pathkey::signatureOf("sky.dtx"), 160u);
    EXPECT_EQ(pathkey::signatureOf("."), 149u);
    EXPECT_EQ(pathkey::signatureOf(""), 0u);
    // Made from the entry without its key, the same as from the key.
    std::string key;
    for (const EntryRecord &entry : {makeEntry("SKY", "Dtx"), makeEntry("", ""), makeEntry("\xC9t\x8A", "T"),
                                     entryWithTag("n", std::string("\0AB", 3))}) {
        // Fills the key before the comparisons, as the order in which a call's arguments are
        // evaluated is not fixed.
        pathkey::fileKey(key, entry);
        EXPECT_EQ(pathkey::fileSignatureOf(entry), pathkey::signatureOf(key)) << key;
        EXPECT_EQ(pathkey::fileHash(key, entry), pathkey::hashOf(key)) << key;
    }
    EXPECT_EQ(pathkey::fileSignatureOf(makeEntry("\xC9t\x8A", "T")), 140u);
    EXPECT_EQ(pathkey::folderHash(key, "TEXTURES"), pathkey::folderHash(key, "textures"));
    // Hashing a folder also leaves its folded key in the string, so callers get both from one
    // call.
    EXPECT_EQ(key, "textures");
}
