// makeicons SVG FOLDER: draws the program's icon at the sizes a desktop's
// icon theme looks for, as FOLDER/hicolor/NxN/apps/quarnrip.png.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    // The platform is chosen when QGuiApplication is constructed, so this must be set first. It
    // lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeicons SVG FOLDER\n");
        return 64;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid())
        return 1;
    for (const int size : {16, 32, 48, 64, 128}) {
        // Both %2 marks are replaced by the size, so 16 gives hicolor/16x16/apps.
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QDir().mkpath(folder);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; filling it keeps the parts the drawing leaves out
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        if (!image.save(folder + QStringLiteral("/quarnrip.png")))
            return 1;
    }
    return 0;
}
