#include "ui/dragexporter.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "ui/ripsession.h"
#include "ui/uitext.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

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

// Whether `path` lies inside `base`: a rip never writes outside its base,
// and nothing outside it is ever offered.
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

QMimeData *DragExporter::entries(const std::shared_ptr<const ArchiveStack> &archives, const std::vector<EntryRef> &entries,
                                 QWidget *parent)
{
    const QString base = dragFolder();
    RipSession session(parent);
    const std::optional<QStringList> written = session.ripAndWait(archives, [entries] { return BulkPlan(entries); }, base);
    if (!written)
        return nullptr;
    QList<QUrl> urls;
    for (const QString &path : *written)
        if (inside(path, base))
            urls << QUrl::fromLocalFile(QDir::cleanPath(path));
    return offer(urls);
}

QMimeData *DragExporter::directory(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                                   QWidget *parent)
{
    // The root's files would lie loose in the drag's folder: they go in a
    // folder named after the archive, held to the rules of any other
    // folder name ("...rez" would name the drag's folder's parent).
    QString base = dragFolder();
    if (node.isRoot()) {
        QString name = QFileInfo(fromLocalPath(archives->base().path())).completeBaseName();
        if (!isUsableFolderName(name.toStdString()))
            name = QStringLiteral("archive");
        base += QLatin1Char('/') + name;
    }
    RipSession session(parent);
    const std::optional<QStringList> written = session.ripAndWait(archives, [&node] { return BulkPlan(node); }, base);
    if (!written || written->isEmpty())
        return nullptr; // cancelled, or nothing of it is there
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + fromLocalPath(BulkPlan::mirroredFolder(node)));
    return node.isRoot() || inside(folder, base) ? offer({QUrl::fromLocalFile(folder)}) : nullptr;
}

} // namespace quarn
