/*
 * Checks three Qt item models: the file list, the directory tree and the find results. The tests
 * feed them hand-made entries or archives written to a temporary directory, hand the data over
 * through a setter and read it back through data(). A QAbstractItemModelTester in fatal mode is
 * attached before the first data arrives, so a break in the model contract during a swap aborts
 * the run. Sorting the find results is a round trip: sort() only asks for an order through a
 * signal, and the test runs the find again and gives the model the new rows.
 */
#include "archive/archivestack.h"
#include "find/fileindex.h"
#include "find/pathpattern.h"
#include "find/shadowedfind.h"
#include "tests/support/testsupport.h"
#include "ui/directorymodel.h"
#include "ui/filelistmodel.h"
#include "ui/findresultsmodel.h"
#include "ui/icons.h"
#include "ui/thumbnailcache.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

TEST(FileListModelTest, RowsShowCaptionIconAndSize)
{
    // The position of a case is also its row number. The caption joins name and tag with a dot, as
    // in "sky" and "DTX" giving "sky.DTX", and leaves the dot out when the tag is empty. The size
    // prints as a signed number, so INT32_MIN keeps its minus sign. The single byte E9 in an
    // entry's name must come out as the two UTF-8 bytes C3 A9.
    const struct {
        EntryRecord entry;
        const char *caption;
        Icon icon;
        const char *size;
    } cases[] = {
        {makeEntry("sky", "DTX", 0, 4096), "sky.DTX", Icon::Figure, "4096"},
        {makeEntry("door", "WAV", 0, 0), "door.WAV", Icon::Speaker, "0"},
        {makeEntry("medic", "ABC", 0, 1), "medic.ABC", Icon::Ambulance, "1"},
        {makeEntry("world", "DAT", 0, 7), "world.DAT", Icon::Globe, "7"},
        {makeEntry("crate", "dtx", 0, 5), "crate.dtx", Icon::Page, "5"}, // tags are case-sensitive
        {makeEntry("readme", "", 0, 5), "readme", Icon::Page, "5"},
        {makeEntry("big", "PCX", 0, INT32_MIN), "big.PCX", Icon::Page, "-2147483648"},
        {makeEntry("EntType02 at 1FC", "", 0, 3, 2), "EntType02 at 1FC", Icon::Page, "3"},
        {makeEntry("caf\xE9", "DTX", 0, 1), "caf\xC3\xA9.DTX", Icon::Figure, "1"},
    };
    auto entries = std::make_shared<EntryList>();
    for (const auto &c : cases)
        entries->append(c.entry);

    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setEntries(entries);
    // Stops the test on a mismatch, because the loop uses the model's row number to index cases
    // and would read past its end if the model had more rows.
    ASSERT_EQ(model.rowCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto &c = cases[row];
        const QModelIndex name = model.index(row, FileListModel::NameColumn);
        const QModelIndex size = model.index(row, FileListModel::SizeColumn);
        EXPECT_EQ(model.data(name).toString(), QString::fromUtf8(c.caption)) << row;
        // QIcon has no equality operator, so the cache keys are compared. Copies of one icon share
        // a key, which means the model has to return the very icon that icon() hands out, not one
        // built anew.
        EXPECT_EQ(model.data(name, Qt::DecorationRole).value<QIcon>().cacheKey(), icon(c.icon).cacheKey()) << row;
        EXPECT_EQ(model.data(size).toString(), QString::fromUtf8(c.size)) << row;
        EXPECT_TRUE(model.data(size, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Size");

    // The model keeps its rows alive after everyone else let go of them.
    std::weak_ptr<EntryList> watch = entries;
    // From here the model holds the last strong reference, since a weak_ptr adds none. If the
    // model kept only a raw pointer, the list would be freed here and the next reads would touch
    // dead memory.
    entries.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "sky.DTX");
    // Null is a valid argument that stands for no rows. It must also release the old list at once,
    // which the expired weak_ptr shows.
    model.setEntries(nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DirectoryModelTest, ShowsEachTreeSwappedIn)
{
    using rezwriter::DirLayout;
    TempDir dir;
    // A layout gives a name, then files, then subdirectories. The root holds a file as well as two
    // directories, so the row count of 2 under it further down proves that files get no row in
    // this model.
    DirLayout root{"", {{"a", "DTX", "x"}},
                   {DirLayout{"textures", {}, {DirLayout{"walls", {}, {}}, DirLayout{"caf\xE9", {}, {}}}},
                    DirLayout{"sounds", {}, {}}}};
    const std::string first = dir.write("first.rez", rezwriter::buildArchive(root));
    const std::string second =
        dir.write("second.rez", rezwriter::buildArchive(DirLayout{"", {}, {DirLayout{"only", {}, {}}}}));

    DirectoryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Counts full resets. A new tree replaces the old one in a single reset, so the count must
    // rise by exactly one with each setTree().
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(model.rowCount(), 0);

    model.setTree(openAndDump(first).tree);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex rootIndex = model.index(0, 0);
    // The root directory has an empty name, so its row shows the path of the archive instead.
    EXPECT_EQ(model.data(rootIndex).toString(), QString::fromStdString(first));
    EXPECT_EQ(model.data(rootIndex, Qt::DecorationRole).value<QIcon>().cacheKey(), icon(Icon::Books).cacheKey());
    ASSERT_EQ(model.rowCount(rootIndex), 2);
    const QModelIndex textures = model.index(0, 0, rootIndex);
    EXPECT_EQ(model.data(textures).toString(), "textures");
    EXPECT_EQ(model.data(model.index(1, 0, textures)).toString(), QString::fromUtf8("caf\xC3\xA9"));
    // Index equality compares row, column, internal pointer and model, so parent() has to rebuild
    // exactly the index that index() gave for the same node.
    EXPECT_EQ(model.parent(model.index(1, 0, textures)), textures);
    EXPECT_EQ(DirectoryModel::nodeOf(textures)->text(), "textures");

    model.setTree(openAndDump(second).tree);
    EXPECT_EQ(resets.count(), 2);
    // The root index is fetched anew because the reset made rootIndex and textures invalid. Using
    // either of them here would refer to nodes of the first tree.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 1);
}

TEST(FindResultsModelTest, ShowsEachFindInTheOrderAskedFor)
{
    using rezwriter::DirLayout;
    TempDir dir;
    const DirLayout root{"", {{"readme", "", "hello"}},
                         {DirLayout{"textures", {{"sky", "DTX", "xx"}, {"brick", "PCX", "yyy"}},
                                    {DirLayout{"caf\xE9", {{"cup", "DTX", "z"}}, {}}}},
                          DirLayout{"sounds", {{"door", "WAV", "dddd"}}, {}}}};
    const std::string path = dir.write("quarn.rez", rezwriter::buildArchive(root));
    const Opened opened = openAndDump(path);
    const auto index = std::make_shared<const FileIndex>(opened.tree);
    // Runs a find and wraps the matches as the model takes them. The matches are numbers that
    // refer to this index, so they have to be passed to setResults() together with it. Without an
    // order argument the files come in archive order.
    const auto found = [&](std::string_view query, FileIndex::Order order = {}) {
        return std::make_shared<const std::vector<std::uint32_t>>(
            index->find(PathPattern::fromQuery(query), nullptr, order).value());
    };

    // Declared before the model, which is given its address. Locals are destroyed in reverse
    // order, so the cache outlives the model.
    ThumbnailCache thumbnails;
    thumbnails.setArchives(std::make_shared<const ArchiveStack>(opened.archive));
    FindResultsModel model(&thumbnails);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    std::vector<FileIndex::Order> asked;
    // Records the orders the model asks for. Nothing here answers the signal with a find, so the
    // rows stay as they are until the test itself passes new results.
    QObject::connect(&model, &FindResultsModel::sortRequested, [&](FileIndex::Order order) { asked.push_back(order); });
    EXPECT_EQ(model.rowCount(), 0);

    // "folder name size" per row.
    const auto shown = [&] {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList columns;
            for (const int column : {FindResultsModel::FolderColumn, FindResultsModel::NameColumn,
                                     FindResultsModel::SizeColumn})
                columns << model.data(model.index(row, column)).toString();
            rows << columns.join(' ');
        }
        return rows.join(", ");
    };

    model.setResults(index, found(""));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.columnCount(), FindResultsModel::ColumnCount);
    // The empty query matches every file. A directory's own files come before those of its
    // subdirectories, so cup.DTX follows brick.PCX and precedes door.WAV. The root is shown as
    // "/", and a file without a tag keeps the dot here, "readme.", unlike in the file list. Sizes
    // are the lengths of the contents, such as 5 for "hello".
    EXPECT_EQ(shown(), QString::fromUtf8("/ readme. 5, textures sky.DTX 2, textures brick.PCX 3, "
                                         "textures/caf\xC3\xA9 cup.DTX 1, sounds door.WAV 4"));

    model.setResults(index, found("dtx"));
    EXPECT_EQ(resets.count(), 2);
    // The query is in lower case and the tags are in upper case, so the match ignores case. It
    // also reaches into subdirectories.
    EXPECT_EQ(shown(), QString::fromUtf8("textures sky.DTX 2, textures/caf\xC3\xA9 cup.DTX 1"));

    // A header asks for an order; the rows come back in it from the next
    // find.
    const struct {
        // Column -1 is Qt's way of saying that no column is sorted. The model must turn it into
        // the archive order, which gives the same rows as the first find above.
        int column;
        Qt::SortOrder order;
        FileIndex::SortKey key;
        const char *rows;
    } cases[] = {
        {FindResultsModel::SizeColumn, Qt::DescendingOrder, FileIndex::SortKey::Size,
         "/ readme. 5, sounds door.WAV 4, textures brick.PCX 3, textures sky.DTX 2, textures/caf\xC3\xA9 cup.DTX 1"},
        {FindResultsModel::NameColumn, Qt::AscendingOrder, FileIndex::SortKey::Name,
         "textures brick.PCX 3, textures/caf\xC3\xA9 cup.DTX 1, sounds door.WAV 4, / readme. 5, textures sky.DTX 2"},
        {-1, Qt::AscendingOrder, FileIndex::SortKey::Archive,
         "/ readme. 5, textures sky.DTX 2, textures brick.PCX 3, textures/caf\xC3\xA9 cup.DTX 1, sounds door.WAV 4"},
    };
    for (const auto &c : cases) {
        // Emptied on each pass so that the size check proves that one sort() call sends exactly
        // one request.
        asked.clear();
        model.sort(c.column, c.order);
        ASSERT_EQ(asked.size(), 1u) << c.column;
        EXPECT_EQ(asked[0].key, c.key) << c.column;
        EXPECT_EQ(asked[0].descending, c.order == Qt::DescendingOrder) << c.column;
        // Feeds the requested order back into the find, which closes the loop. The rows are
        // compared only after this, as sort() alone does not rearrange them.
        model.setResults(index, found("", asked[0]));
        EXPECT_EQ(shown(), QString::fromUtf8(c.rows)) << c.column;
    }

    // A new archive empties the rows until its first find.
    model.setResults(nullptr, nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(FindResultsModelTest, ShadowedVersionsFollowTheFilesInTheOrderAskedFor)
{
    using rezwriter::DirLayout;
    TempDir dir;
    const auto open = [&](const char *name, const DirLayout &layout) {
        return openAndDump(dir.write(name, rezwriter::buildArchive(layout))).archive;
    };
    // The patch replaces both of the base's files, the mod the patch's alpha.
    const auto base = open("base.rez", DirLayout{"", {},
                                                 {DirLayout{"b", {{"alpha", "PCX", "1111"}}, {}},
                                                  DirLayout{"a", {{"zeta", "DTX", "1"}}, {}}}});
    const auto patch = open("patch.rez", DirLayout{"", {},
                                                   {DirLayout{"a", {{"zeta", "DTX", "22"}}, {}},
                                                    DirLayout{"b", {{"alpha", "PCX", "333"}}, {}}}});
    const auto mod = open("mod.rez", DirLayout{"", {}, {DirLayout{"b", {{"ALPHA", "PCX", "4"}}, {}}}});
    // Later archives override earlier ones, and paths match regardless of case, so ALPHA in the
    // mod replaces alpha in the patch. That leaves two files in force, zeta from the patch and
    // ALPHA from the mod, and three shadowed versions: both files of the base and the patch's
    // alpha.
    const auto stack = std::make_shared<const ArchiveStack>(std::vector<std::shared_ptr<const OpenArchive>>{base, patch, mod});
    // Built from the merged tree, so the index knows just the files in force. The shadowed
    // versions have to come from findShadowed().
    const auto index = std::make_shared<const FileIndex>(stack->sharedTree());

    ThumbnailCache thumbnails;
    thumbnails.setArchives(stack);
    FindResultsModel model(&thumbnails);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setArchives(stack);
    // The extra column names the archive of a row. It appears once the model has been given this
    // stack, whereas the previous test, which never calls setArchives(), sees the plain column
    // count.
    ASSERT_EQ(model.columnCount(), FindResultsModel::ColumnCount + 1);

    // "folder/name size archive" per row.
    const auto shown = [&] {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList columns;
            for (const int column : {FindResultsModel::FolderColumn, FindResultsModel::NameColumn})
                columns << model.data(model.index(row, column)).toString();
            rows << columns.join('/') + ' ' + model.data(model.index(row, FindResultsModel::SizeColumn)).toString()
                        + ' ' + model.data(model.index(row, FindResultsModel::ArchiveColumn)).toString();
        }
        return rows.join(", ");
    };

    using Key = FileIndex::SortKey;
    const struct {
        int column;
        Qt::SortOrder order;
        Key key;
        // The order applies within two groups, files first and shadowed versions after them, even
        // when descending. By size the files run 1, 2 and then the shadowed ones 1, 3, 4. Archives
        // sort by their place in the stack, not by name, so patch.rez precedes mod.rez. A shadowed
        // row names the next version above it: the base's alpha of 4 bytes is shadowed by the
        // patch, and the patch's 3 bytes by the mod.
        const char *rows;
    } cases[] = {
        {FindResultsModel::ArchiveColumn, Qt::AscendingOrder, Key::Source,
         "a/zeta.DTX 2 patch.rez, b/ALPHA.PCX 1 mod.rez, "
         "a/zeta.DTX 1 shadowed by patch.rez, b/alpha.PCX 4 shadowed by patch.rez, b/alpha.PCX 3 shadowed by mod.rez"},
        {FindResultsModel::ArchiveColumn, Qt::DescendingOrder, Key::Source,
         "b/ALPHA.PCX 1 mod.rez, a/zeta.DTX 2 patch.rez, "
         "b/alpha.PCX 3 shadowed by mod.rez, b/alpha.PCX 4 shadowed by patch.rez, a/zeta.DTX 1 shadowed by patch.rez"},
        {FindResultsModel::NameColumn, Qt::AscendingOrder, Key::Name,
         "b/ALPHA.PCX 1 mod.rez, a/zeta.DTX 2 patch.rez, "
         "b/alpha.PCX 4 shadowed by patch.rez, b/alpha.PCX 3 shadowed by mod.rez, a/zeta.DTX 1 shadowed by patch.rez"},
        {FindResultsModel::SizeColumn, Qt::AscendingOrder, Key::Size,
         "b/ALPHA.PCX 1 mod.rez, a/zeta.DTX 2 patch.rez, "
         "a/zeta.DTX 1 shadowed by patch.rez, b/alpha.PCX 3 shadowed by mod.rez, b/alpha.PCX 4 shadowed by patch.rez"},
        {FindResultsModel::TypeColumn, Qt::DescendingOrder, Key::Type,
         "b/ALPHA.PCX 1 mod.rez, a/zeta.DTX 2 patch.rez, "
         "b/alpha.PCX 3 shadowed by mod.rez, b/alpha.PCX 4 shadowed by patch.rez, a/zeta.DTX 1 shadowed by patch.rez"},
        {FindResultsModel::FolderColumn, Qt::AscendingOrder, Key::Folder,
         "a/zeta.DTX 2 patch.rez, b/ALPHA.PCX 1 mod.rez, "
         "a/zeta.DTX 1 shadowed by patch.rez, b/alpha.PCX 4 shadowed by patch.rez, b/alpha.PCX 3 shadowed by mod.rez"},
    };
    for (const auto &c : cases) {
        std::vector<FileIndex::Order> asked;
        const auto connection = QObject::connect(&model, &FindResultsModel::sortRequested,
                                                 [&](FileIndex::Order order) { asked.push_back(order); });
        model.sort(c.column, c.order);
        // The lambda holds a reference to asked, which dies at the end of this pass. Left
        // connected, it would write to a dead vector on the next sort().
        QObject::disconnect(connection);
        ASSERT_EQ(asked.size(), 1u) << c.column;
        EXPECT_EQ(asked[0].key, c.key) << c.column;
        const PathPattern everything = PathPattern::fromQuery("");
        // Both finds must get the same pattern and order, since the model receives two separate
        // lists and shows the second below the first.
        model.setResults(index, std::make_shared<const std::vector<std::uint32_t>>(index->find(everything, nullptr, asked[0]).value()),
                         std::make_shared<const std::vector<std::uint32_t>>(findShadowed(*stack, everything, nullptr, asked[0]).value()));
        EXPECT_EQ(shown(), QString::fromUtf8(c.rows)) << c.column << ' ' << c.order;
    }
    // The files alone can be selected.
    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsSelectable);
    // Rows 0 and 1 are the files in force and rows 2 to 4 the shadowed versions, so row 2 is the
    // first that must refuse selection.
    EXPECT_FALSE(model.flags(model.index(2, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(model.fileRowCount(), 2);
    EXPECT_EQ(model.shadowedRowCount(), 3);
}
