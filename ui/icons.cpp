#include "ui/icons.h"

#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <array>

// The pictures are compiled into this static library; its resources must be
// registered by hand before the first use.
static void initResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace quarn {

namespace {

constexpr std::array Names = {"open", "rip", "expand", "books", "folder", "page",
                              "figure", "speaker", "ambulance", "globe"};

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

} // namespace

QIcon icon(Icon which)
{
    // Made once: the views ask for them on every paint.
    static const std::array<QIcon, Names.size()> icons = [] {
        initResources();
        std::array<QIcon, Names.size()> made;
        for (std::size_t i = 0; i < Names.size(); ++i) {
            const QPixmap picture =
                QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(Names[i]))).pixmap(QSize(16, 16));
            made[i].addPixmap(picture, QIcon::Normal);
            made[i].addPixmap(greyCopy(picture), QIcon::Disabled);
        }
        return made;
    }();
    return icons[static_cast<std::size_t>(which)];
}

QIcon applicationIcon()
{
    initResources();
    return QIcon(QStringLiteral(":/icons/quarnrip.svg"));
}

QToolButton *iconButton(QWidget *parent, const char *name, Icon picture, const QString &tip, const QString &spoken)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(spoken);
    button->setIcon(icon(picture));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(23, 22);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    return button;
}

} // namespace quarn
