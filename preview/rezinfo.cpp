#include "preview/rezinfo.h"

#include "archive/entryrecord.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "preview/fitting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

namespace quarn {

TInfoWin::TInfoWin(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
    , m_picture(std::make_unique<Picture>())
{
    setObjectName(QStringLiteral("InfoWin"));
    setWindowTitle(QStringLiteral("InfoWin"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setClientSize(120, 101);
    move(200, 108);
}

TInfoWin::~TInfoWin() = default;

void TInfoWin::setClientSize(int width, int height)
{
    setFixedSize(width, height); // the user cannot resize the window
}

void TInfoWin::paintEvent(QPaintEvent *)
{
    FormPaint();
}

void TInfoWin::FormPaint()
{
    const Picture &pic = *m_picture;
    if (pic.PictureWidth <= 0 || pic.PictureHeight <= 0)
        return;
    // The grid is column-major, so as an image it is the picture transposed:
    // draw it in one go through a transform that swaps x and y. Its cells
    // are bytes red, green, blue, 0: RGBX8888 as it stands in memory.
    const QImage transposed(reinterpret_cast<const uchar *>(pic.ColorGrid), GridSize, GridSize,
                            GridSize * sizeof(std::uint32_t), QImage::Format_RGBX8888);
    QPainter painter(this);
    painter.setTransform(QTransform(0, 1, 1, 0, 0, 0));
    painter.drawImage(QPoint(0, 0), transposed, QRect(0, 0, pic.PictureHeight, pic.PictureWidth));
}

void ShowPreview(TInfoWin &window, const EntryRecord &entry, int x, int y, const std::string &archivePath,
                 QWidget *list)
{
    if (window.isVisible())
        window.hide();
    if (entry.Kind != 0)
        return;
    const std::string_view tag = entry.TypeTag.view();
    if (tag.empty() || std::string_view("DTX ").find(tag) == std::string_view::npos)
        return;

    {
        BinaryFile archive = BinaryFile::openRead(archivePath);
        archive.seek(entry.Position);
        if (tag == "DTX")
            DecodeTexture(archive, window.picture(), [&](int w, int h) { window.setClientSize(w, h); });
        archive.close();
    }

    window.setWindowTitle(QString::fromStdString(cp1252ToUtf8(entry.Name.view())));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    auto place = [&] {
        const QSize outer = window.frameGeometry().size();
        const WindowPlace at = fitToScreen(x, y, outer.width(), outer.height(), screen.width(), screen.height());
        window.move(at.left, at.top);
        return outer;
    };
    const QSize placedWith = place();
    window.show();
    window.raise();
    // The window system tells the frame's size only once the window has been
    // shown; if it differs from what the placing assumed, place it again.
    if (window.frameGeometry().size() != placedWith)
        place();
    if (list) {
        list->activateWindow();
        list->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace quarn
