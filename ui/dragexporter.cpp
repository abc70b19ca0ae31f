#include "ui/dragexporter.h"

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "ui/bulkripper.h"
#include "ui/ripprogressdialog.h"
#include "ui/uitext.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <set>

namespace quarn {

namespace {

// A fresh folder for one drag inside the run's temporary folder, so that
// one drag's files never meet another's.
QString dragFolder()
{
    static QTemporaryDir run(QDir::tempPath() + QStringLiteral("/quarnrip-drag-XXXXXX"));
    static int drags = 0;
    const QString folder = run.path() + QLatin1Char('/') + QString::number(++drags);
    QDir().mkpath(folder);
    return folder;
}

// Rips what `planner` plans into `base`; false when the rip was cancelled.
bool rip(const std::shared_ptr<const OpenArchive> &archive, BulkRipper::Planner planner, const QString &base,
         QWidget *parent)
{
    archive->checkUnchanged();
    BulkRipper ripper(archive, std::move(planner), QFile::encodeName(base).toStdString());
    RipProgressDialog progress(&ripper, base, parent);
    QEventLoop loop;
    BulkExport::Summary summary;
    QObject::connect(&ripper, &BulkRipper::ripFinished, &loop, [&](const BulkExport::Summary &done) {
        summary = done;
        loop.quit();
    });
    ripper.start();
    loop.exec();
    progress.showReport(summary);
    return !summary.cancelled;
}

// Whether `path` lies inside `base`: names that steer a path are refused
// by the rip, and must not be offered either.
bool inside(const QString &path, const QString &base)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(base) + QLatin1Char('/'));
}

QMimeData *offer(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

} // namespace

QMimeData *DragExporter::entries(const std::shared_ptr<const OpenArchive> &archive, const std::vector<EntryRef> &entries,
                                 QWidget *parent)
{
    const QString base = dragFolder();
    if (!rip(archive, [entries] { return BulkPlan(entries); }, base, parent))
        return nullptr;
    // Each file where the plan put it; what failed is not there.
    std::map<const DirectoryNode *, std::string> folders;
    std::set<QString> seen;
    QList<QUrl> urls;
    for (const EntryRef &entry : entries) {
        auto [folder, added] = folders.try_emplace(entry.node);
        if (added) {
            const MirroredFolder mirrored = mirroredFolder(*entry.node);
            folder->second = mirrored.unusable ? std::string() : mirrored.path;
        }
        if ((folder->second.empty() && !entry.node->isRoot()) || !entryProblem(entry.entry()).empty())
            continue; // refused by the rip: nothing of it is there
        const QString path =
            base + QLatin1Char('/') + fromLocalPath((folder->second + ripFileName(entry.entry())));
        if (inside(path, base) && QFileInfo(path).isFile() && seen.insert(path).second)
            urls << QUrl::fromLocalFile(path);
    }
    return offer(urls);
}

QMimeData *DragExporter::directory(const std::shared_ptr<const OpenArchive> &archive, const DirectoryNode &node,
                                   QWidget *parent)
{
    // The root's files would lie loose in the drag's folder: they go in a
    // folder named after the archive.
    QString base = dragFolder();
    if (node.isRoot())
        base += QLatin1Char('/') + QFileInfo(fromLocalPath(archive->path())).completeBaseName();
    if (!rip(archive, [&node] { return BulkPlan(node); }, base, parent))
        return nullptr;
    const MirroredFolder mirrored = mirroredFolder(node);
    if (mirrored.unusable)
        return nullptr; // refused by the rip: nothing of it is there
    const QString folder = base + QLatin1Char('/') + fromLocalPath(mirrored.path);
    return (node.isRoot() || inside(folder, base)) && QFileInfo(folder).isDir()
               ? offer({QUrl::fromLocalFile(QDir::cleanPath(folder))})
               : nullptr;
}

} // namespace quarn
