/*
 * Checks the two item models without a window: one turns a shared list of entries into rows, the
 * other presents a directory tree that archives are opened into. Qt's model tester is attached to
 * both before any data arrives, so it also watches the resets that bring the data in. The tests
 * then compare texts, icons and parent links with the entries or archives they came from, and
 * check who keeps the rows alive.
 */
#include "tests/support/testsupport.h"
#include "ui/directorymodel.h"
#include "ui/filelistmodel.h"
#include "ui/imagelists.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

TEST(FileListModelTest, RowsShowCaptionIconAndSize)
{
    // Each row pairs an entry with the caption, icon index and size text it must give. An empty
    // tag adds no dot to the caption, and tags without an icon of their own fall back to 4. Sizes
    // are printed as signed numbers, even INT32_MIN. The name byte E9 is read as Latin-1, so it
    // becomes the two UTF-8 bytes C3 A9.
    const struct {
        EntryRecord entry;
        const char *caption;
        int image;
        const char *size;
    } cases[] = {
        {makeEntry("sky", "DTX", 0, 4096), "sky.DTX", 6, "4096"},
        {makeEntry("door", "WAV", 0, 0), "door.WAV", 8, "0"},
        {makeEntry("medic", "ABC", 0, 1), "medic.ABC", 10, "1"},
        {makeEntry("world", "DAT", 0, 7), "world.DAT", 12, "7"},
        {makeEntry("crate", "dtx", 0, 5), "crate.dtx", 4, "5"}, // tags are case-sensitive
        {makeEntry("readme", "", 0, 5), "readme", 4, "5"},
        {makeEntry("big", "PCX", 0, INT32_MIN), "big.PCX", 4, "-2147483648"},
        {makeEntry("EntType02 at 1FC", "", 0, 3, 2), "EntType02 at 1FC", 4, "3"},
        {makeEntry("caf\xE9", "DTX", 0, 1), "caf\xC3\xA9.DTX", 6, "1"},
    };
    auto entries = std::make_shared<EntryList>();
    for (const auto &c : cases)
        entries->append(c.entry);

    const QList<QIcon> images = treeAndListImages();
    FileListModel model(images);
    // In this mode a broken model rule ends the program at once, so later checks never run on a
    // faulty model.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setEntries(entries);
    ASSERT_EQ(model.rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto &c = cases[row];
        const QModelIndex name = model.index(row, FileListModel::NameColumn);
        const QModelIndex size = model.index(row, FileListModel::SizeColumn);
        EXPECT_EQ(model.data(name).toString(), QString::fromUtf8(c.caption)) << row;
        EXPECT_EQ(FileListModel::imageIndexFor(c.entry), c.image) << row;
        // QIcon has no comparison operator, but copies of one icon share its cache key.
        EXPECT_EQ(model.data(name, Qt::DecorationRole).value<QIcon>().cacheKey(), images[c.image].cacheKey()) << row;
        EXPECT_EQ(model.data(size).toString(), QString::fromUtf8(c.size)) << row;
        EXPECT_TRUE(model.data(size, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Size");

    // The model keeps its rows alive after everyone else let go of them.
    std::weak_ptr<EntryList> watch = entries;
    entries.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "sky.DTX");
    // A null list is allowed: it frees the old rows and leaves the model empty.
    model.setEntries(nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DirectoryModelTest, FollowsTheTreeThroughOpens)
{
    using rezwriter::DirSpec;
    TempDir dir;
    DirSpec root{"", {{"a", "DTX", "x"}},
                 {DirSpec{"textures", {}, {DirSpec{"walls", {}, {}}, DirSpec{"caf\xE9", {}, {}}}},
                  DirSpec{"sounds", {}, {}}}};
    const std::string first = dir.write("first.rez", rezwriter::buildArchive(root));
    const std::string second = dir.write("second.rez", rezwriter::buildArchive(DirSpec{"", {}, {DirSpec{"only", {}, {}}}}));

    DirectoryTree tree;
    std::string archivePath;
    DirectoryModel model(tree, treeAndListImages());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    ASSERT_EQ(openAndDump(first, tree, archivePath).outcome, OpenResult::Opened);
    // An open clears the tree and adds many nodes, yet all of it is one batch and must cause a
    // single reset.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex rootIndex = model.index(0, 0);
    EXPECT_EQ(model.data(rootIndex).toString(), QString::fromStdString(first));
    ASSERT_EQ(model.rowCount(rootIndex), 2);
    const QModelIndex textures = model.index(0, 0, rootIndex);
    EXPECT_EQ(model.data(textures).toString(), "textures");
    EXPECT_EQ(model.data(model.index(1, 0, textures)).toString(), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(model.parent(model.index(1, 0, textures)), textures);
    EXPECT_EQ(DirectoryModel::nodeOf(textures)->text(), "textures");

    // The reset makes rootIndex and textures invalid, so the check below asks the model for a new
    // index.
    ASSERT_EQ(openAndDump(second, tree, archivePath).outcome, OpenResult::Opened);
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
}
