#include "ui/imagelists.h"

#include <QImage>
#include <QPixmap>

// The pictures are compiled into this static library; its resources must be
// registered by hand before the first use.
static void initResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace quarn {

namespace {

QPixmap picture(const QString &name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name)).pixmap(QSize(16, 16));
}

// Grey and white: each visible pixel's lightness, pushed towards white.
QPixmap greyCopy(const QPixmap &source)
{
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

QList<QIcon> imageList(std::initializer_list<const char *> names)
{
    initResources();
    QList<QIcon> images;
    for (const char *name : names) {
        const QPixmap pixmap = picture(QString::fromLatin1(name));
        images << QIcon(pixmap) << QIcon(greyCopy(pixmap));
    }
    return images;
}

} // namespace

QList<QIcon> toolBarImages()
{
    return imageList({"open", "rip", "expand"});
}

QList<QIcon> treeAndListImages()
{
    return imageList({"books", "folder", "page", "figure", "speaker", "ambulance", "globe"});
}

QIcon applicationIcon()
{
    initResources();
    return QIcon(QStringLiteral(":/icons/quarnrip.svg"));
}

} // namespace quarn
