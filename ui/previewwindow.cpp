#include "ui/previewwindow.h"

#include "archive/entryrecord.h"
#include "archive/openarchive.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "preview/fitting.h"
#include "ui/uitext.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace quarn {

QString literalWindowTitle(const QString &text)
{
    // Qt shows "[*][*]" as a literal "[*]".
    QString title = text;
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// On X11 the preview is a tool window of its own, placed beside the row and
// never taking the keyboard. Wayland places a program's windows itself and
// gives a new one the keyboard, and a popup surface of Qt's is placed at
// the wrong spot beside a window framed by Qt: there the preview is docked
// in the main window instead, drawn over its tree beside the row.
Qt::WindowFlags previewFlags()
{
    if (onWayland())
        return Qt::Widget;
    return Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
           | Qt::WindowCloseButtonHint;
}

} // namespace

PreviewWindow::PreviewWindow(QWidget *owner)
    : QWidget(owner, previewFlags())
    , m_picture(std::make_unique<Picture>())
    , m_menu(new QMenu(this))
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
    m_menu->setObjectName(QStringLiteral("PreviewMenu"));
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

bool PreviewWindow::qualifies(const EntryRecord &entry)
{
    const std::string_view tag = entry.typeTag.view();
    return entry.isFile() && !tag.empty() && std::string_view("DTX ").find(tag) != std::string_view::npos;
}

bool PreviewWindow::preview(const EntryRecord &entry, QPoint rightTop, const OpenArchive &archive)
{
    if (isVisible())
        hide();
    if (!qualifies(entry))
        return false;
    if (entry.typeTag.view() == "DTX") {
        decode(archive, entry.position);
    } else {
        // The other qualifying tags still move to the data, so a changed
        // archive is told all the same; the window then shows the picture
        // before.
        archive.reader().seek(entry.position);
    }
    setWindowTitle(literalWindowTitle(QString::fromStdString(cp1252ToUtf8(entry.name.view()))));
    placeAndShow(rightTop);
    return true;
}

bool PreviewWindow::showFor(const QTreeView *view, const QModelIndex &index, const EntryRecord &entry,
                            const OpenArchive &archive)
{
    // The row's place in the view's client area (below the header), the
    // view's place in its window, the window's place on the screen; frames
    // and borders are not allowed for.
    const QWidget *window = view->window();
    const QRect row = view->visualRect(index);
    // Docked, it is placed by where the row is on the screen.
    if (!isWindow())
        return preview(entry, view->viewport()->mapToGlobal(row.topLeft()), archive);
    const QPoint inView = row.topLeft() + QPoint(0, view->header()->isVisible() ? view->header()->height() : 0);
    return preview(entry, inView + view->mapTo(window, QPoint(0, 0)) + window->pos(), archive);
}

void PreviewWindow::decode(const OpenArchive &archive, std::int64_t position)
{
    Picture &picture = *m_picture;
    const std::int32_t oldWidth = picture.width;
    const std::int32_t oldHeight = picture.height;
    // The decoder stores the texture's size before it reads the palette;
    // the window takes that size even when the rest of the read fails. A
    // negative size here tells that the read never got so far.
    picture.width = picture.height = -1;
    try {
        readTexture(archive, position, picture);
    } catch (...) {
        if (picture.width < 0) {
            picture.width = oldWidth;
            picture.height = oldHeight;
        } else {
            setClientSize(picture.width, picture.height);
        }
        throw;
    }
    setClientSize(picture.width, picture.height);
}

void PreviewWindow::placeAndShow(QPoint rightTop)
{
    if (!isWindow()) {
        // Docked: within the window, its right edge at the row's left.
        const QPoint at = parentWidget()->mapFromGlobal(rightTop);
        const QRect room = parentWidget()->rect();
        move(std::clamp(at.x() - width(), 0, std::max(0, room.width() - width())),
             std::clamp(at.y(), 0, std::max(0, room.height() - height())));
        setToolTip(plainToolTip(windowTitle())); // the name its frame would show
        show();
        raise();
        update(); // a picture of the same size is still a new picture
        return;
    }
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    auto place = [&] {
        const QSize outer = frameGeometry().size();
        const WindowPlace at =
            fitToScreen(rightTop.x(), rightTop.y(), outer.width(), outer.height(), screen.width(), screen.height());
        move(at.left, at.top);
        return outer;
    };
    const QSize placedWith = place();
    show();
    raise();
    // The window system tells the frame's size only once the window has been
    // shown; if it differs from what the placing assumed, place it again.
    if (frameGeometry().size() != placedWith)
        place();
}

void PreviewWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_menu->actions().isEmpty()) {
        event->ignore();
        return;
    }
    m_menu->exec(event->globalPos());
}

void PreviewWindow::paintEvent(QPaintEvent *)
{
    const Picture &picture = *m_picture;
    if (picture.width <= 0 || picture.height <= 0)
        return;
    // The grid is column-major, so as an image it is the picture transposed:
    // draw it in one go through a transform that swaps x and y. Its cells
    // are bytes red, green, blue, 0: RGBX8888 as it stands in memory.
    const QImage transposed(reinterpret_cast<const uchar *>(picture.colorGrid), GridSize, GridSize,
                            GridSize * sizeof(std::uint32_t), QImage::Format_RGBX8888);
    QPainter painter(this);
    painter.setTransform(QTransform(0, 1, 1, 0, 0, 0), true); // after the offset of a docked preview
    painter.drawImage(QPoint(0, 0), transposed, QRect(0, 0, picture.height, picture.width));
}

} // namespace quarn
