#include "ui/pictureloader.h"

#include "platform/ioerror.h"
#include "preview/pcxreader.h"
#include "preview/texturereader.h"
#include "ui/entrydevice.h"
#include "ui/inspectedentry.h"
#include "ui/uitext.h"

#include <QImageReader>

#include <optional>

namespace quarn {

namespace {

const QString NotPictureText = QStringLiteral("Not a picture the program can show: ");

// What Qt's readers know by the picture's first bytes; TGA, which has no
// signature, only once nothing else has taken the bytes.
const QByteArrayList SignedFormats{"png", "bmp", "jpeg", "gif"};

// A palette of PictureRows as a colour table.
QList<QRgb> colourTable(const PictureRows::Palette &palette, int colours = 256)
{
    QList<QRgb> table;
    table.reserve(colours);
    for (int i = 0; i < colours; ++i)
        table.append(qRgb(palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2]));
    return table;
}

// Reads the rows into an image of indices; none once `stop` is set.
std::optional<QImage> indexedImage(PictureRows &rows, const std::atomic<bool> &stop)
{
    QImage image(rows.width(), rows.height(), QImage::Format_Indexed8);
    if (image.isNull())
        throw std::bad_alloc();
    image.setColorTable(colourTable(*rows.palette()));
    for (int y = 0; y < rows.height(); ++y) {
        if (y % 64 == 0 && stop.load(std::memory_order_relaxed))
            return std::nullopt;
        rows.readIndexRow(image.scanLine(y));
    }
    return image;
}

bool tagIs(const InspectedEntry &entry, const char *tag)
{
    return QString::fromLatin1(entry.entry.tagText()).compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

LoadedPicture failed(const QString &problem)
{
    LoadedPicture picture;
    picture.problem = problem;
    return picture;
}

LoadedPicture loadDtx(const InspectedEntry &entry, const std::atomic<bool> &stop)
{
    TextureReader texture = TextureReader::fromArchive(*entry.archive, entry.entry);
    if (std::int64_t(texture.width()) * texture.height() > MaxPicturePixels)
        return failed(tooLargeText(texture.width(), texture.height()));
    LoadedPicture picture;
    picture.kind = QStringLiteral("DTX texture");
    if (std::optional<QImage> image = indexedImage(texture, stop))
        picture.image = std::move(*image);
    return picture;
}

// PCX pictures begin with this byte, ZSoft's.
constexpr char PcxSignature = 0x0A;

LoadedPicture loadPcx(const InspectedEntry &entry, const std::atomic<bool> &stop)
{
    PcxReader pcx = PcxReader::fromArchive(*entry.archive, entry.entry);
    if (std::int64_t(pcx.width()) * pcx.height() > MaxPicturePixels)
        return failed(tooLargeText(pcx.width(), pcx.height()));
    LoadedPicture picture;
    picture.kind = QStringLiteral("PCX picture");
    if (pcx.palette()) {
        if (std::optional<QImage> image = indexedImage(pcx, stop))
            picture.image = std::move(*image);
        return picture;
    }
    QImage image(pcx.width(), pcx.height(), QImage::Format_RGB888);
    if (image.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < pcx.height(); ++y) {
        if (y % 64 == 0 && stop.load(std::memory_order_relaxed))
            return picture;
        pcx.readRow(image.scanLine(y));
    }
    picture.image = image.convertToFormat(QImage::Format_RGB32);
    return picture;
}

// Through Qt's reader of `format`, or of whatever format the bytes show.
LoadedPicture loadWithQt(const InspectedEntry &entry, const QByteArray &format)
{
    EntryDevice device(*entry.archive, entry.entry);
    QImageReader reader(&device, format);
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t(size.width()) * size.height() > MaxPicturePixels)
        return failed(tooLargeText(size.width(), size.height()));
    LoadedPicture picture;
    picture.kind = QString::fromLatin1(format.toUpper()) + QStringLiteral(" picture");
    QImage image = reader.read();
    if (image.isNull())
        return failed(NotPictureText + QStringLiteral("its %1 data cannot be read (%2)")
                                           .arg(QString::fromLatin1(format.toUpper()), reader.errorString()));
    if (image.format() != QImage::Format_Indexed8)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.image = std::move(image);
    return picture;
}

} // namespace

QString tooLargeText(std::int64_t width, std::int64_t height)
{
    return QStringLiteral("The picture is %1 x %2 pixels: too large to show (the limit is %3 pixels).")
        .arg(groupedNumber(width), groupedNumber(height), groupedNumber(MaxPicturePixels));
}

LoadedPicture loadPicture(const InspectedEntry &entry, const std::atomic<bool> &stop)
{
    try {
        QByteArray format;
        char first = 0;
        {
            EntryDevice device(*entry.archive, entry.entry);
            format = QImageReader::imageFormat(&device);
            device.seek(0);
            device.getChar(&first);
        }
        if (SignedFormats.contains(format))
            return loadWithQt(entry, format);
        // A PCX's one signature byte says little: its header must hold too.
        QString notPcx;
        if (first == PcxSignature || tagIs(entry, "PCX")) {
            try {
                return loadPcx(entry, stop);
            } catch (const TextureError &error) {
                notPcx = QString::fromStdString(error.what());
            }
        }
        // A texture has no signature: its header must give a size that the
        // entry's bytes hold.
        QString notTexture;
        try {
            return loadDtx(entry, stop);
        } catch (const TextureError &error) {
            notTexture = QString::fromStdString(error.what());
        }
        // TGA has no signature either: Qt's reader knows only some by their
        // header, the others by their tag.
        if (format == "tga" || tagIs(entry, "TGA"))
            return loadWithQt(entry, "tga");
        if (tagIs(entry, "DTX"))
            return failed(notTexture + QLatin1Char('.'));
        if (tagIs(entry, "PCX") && !notPcx.isEmpty())
            return failed(notPcx + QLatin1Char('.'));
        return failed(NotPictureText
                      + QStringLiteral("it is no DTX texture, nor a PCX, PNG, BMP, JPEG, GIF or TGA picture."));
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("There is not enough memory to show the picture."));
    } catch (const std::exception &error) {
        // A changed archive among them, in the file layer's own words.
        return failed(QString::fromStdString(error.what()));
    }
}

} // namespace quarn
