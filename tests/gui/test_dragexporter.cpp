// What a drag out of the window offers: only what the rip wrote into the
// drag's own folder, whatever the archive's names say.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/dragexporter.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

TEST(DragExporterTest, NamesThatSteerAPathOfferNothingOutsideTheDrag)
{
    TempDir dir;
    const DirLayout layout{"",
                           {{"fine", "DAT", "fine bytes"}, {"../../../../../../../../usr/bin/", "/sh", "x"}},
                           {DirLayout{"../../../../../../../../etc", {{"passwd", "", "x"}}, {}}}};
    const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(layout));
    const std::shared_ptr<const OpenArchive> opened = openArchive(archive).archive;
    ASSERT_TRUE(opened);
    const DirectoryNode &root = opened->tree().root();

    // The refused entry is told in the rip's report and not offered; the
    // good one is.
    ShownBox report;
    dismissNextMessageBox(report);
    std::unique_ptr<QMimeData> files(DragExporter::entries(stackOf(opened), {{&root, 0}, {&root, 1}}, nullptr));
    ASSERT_TRUE(files);
    ASSERT_EQ(files->urls().size(), 1);
    EXPECT_TRUE(files->urls()[0].toLocalFile().endsWith("/fine.DAT"));
    EXPECT_EQ(readFile(files->urls()[0].toLocalFile().toStdString()), "fine bytes");
    EXPECT_EQ(report.objectName, "RipReport");

    // A directory whose name would leave the drag's folder: nothing at all.
    ShownBox refused;
    dismissNextMessageBox(refused);
    std::unique_ptr<QMimeData> folder(DragExporter::directory(stackOf(opened), *root.child(0), nullptr));
    EXPECT_FALSE(folder) << folder->urls()[0].toLocalFile().toStdString();
}

TEST(DragExporterTest, OffersExactlyTheFilesTheRunWrote)
{
    // Two entries of one name (the first wins), a name the rip refuses and
    // one it takes: the drag offers the files written, in the run's order,
    // each once.
    TempDir dir;
    const DirLayout layout{"",
                           {{"twin", "DAT", "first twin"},
                            {"twin", "DAT", "second twin"},
                            {"bad:name", "DAT", "x"},
                            {"fine", "DAT", "fine bytes"}},
                           {}};
    const std::shared_ptr<const OpenArchive> opened =
        openArchive(dir.write("quarn.rez", rezwriter::buildArchive(layout))).archive;
    ASSERT_TRUE(opened);
    const DirectoryNode &root = opened->tree().root();
    ShownBox report;
    dismissNextMessageBox(report);
    std::unique_ptr<QMimeData> files(
        DragExporter::entries(stackOf(opened), {{&root, 0}, {&root, 1}, {&root, 2}, {&root, 3}}, nullptr));
    ASSERT_TRUE(files);
    EXPECT_EQ(report.objectName, "RipReport") << "what was not ripped is told";
    QStringList names;
    for (const QUrl &url : files->urls())
        names << QFileInfo(url.toLocalFile()).fileName();
    EXPECT_EQ(names, QStringList({"twin.DAT", "fine.DAT"}));
    EXPECT_EQ(readFile(files->urls()[0].toLocalFile().toStdString()), "first twin");
}

TEST(DragExporterTest, TheRootGoesInAFolderOfAUsableName)
{
    // The archive's name without its suffix, unless that is no folder name:
    // "...rez" would give "..", the drag folder's parent.
    const struct {
        const char *archive;
        const char *folder;
    } cases[] = {
        {"quarn.rez", "quarn"},
        {"...rez", "archive"},
        {"..rez", "archive"},
        {".rez", "archive"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::shared_ptr<const OpenArchive> opened =
            openArchive(dir.write(c.archive, rezwriter::buildArchive(DirLayout{"", {{"fine", "DAT", "bytes"}}, {}})))
                .archive;
        ASSERT_TRUE(opened) << c.archive;
        std::unique_ptr<QMimeData> folder(DragExporter::directory(stackOf(opened), opened->tree().root(), nullptr));
        ASSERT_TRUE(folder) << c.archive;
        ASSERT_EQ(folder->urls().size(), 1) << c.archive;
        const QString offered = folder->urls()[0].toLocalFile();
        EXPECT_EQ(QFileInfo(offered).fileName(), c.folder) << c.archive;
        EXPECT_GT(QFileInfo(offered).dir().dirName().toInt(), 0) << offered.toStdString();
        EXPECT_EQ(readFile(offered.toStdString() + "/fine.DAT"), "bytes") << c.archive;
    }
}
