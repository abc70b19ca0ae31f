/*
 * Shows two pictures next to each other, paints over the pixels that differ and lists the palette
 * entries that changed. show() keeps both pictures unscaled along with the flags of the changed
 * pixels. showPictures() builds what the labels show from those afresh whenever the zoom, the mark
 * box or, at Fit, the widget's size changes, so neither marks nor scaling ever get into the kept
 * images.
 */
#include "ui/picturecompare.h"

#include "ui/uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quarn {

namespace {

constexpr int MaxZoom = 8;
// The longest side, in pixels, that zooming may produce; scale() lowers the step to keep to it.
constexpr int MaxShownSide = 8192;
// What marks a differing pixel: a colour no texture of the game is made of.
constexpr QRgb MarkColour = qRgb(255, 0, 255);

QImage imageOf(const RgbImage &picture)
{
    if (picture.width <= 0 || picture.height <= 0)
        return {};
    // The first QImage only borrows the picture's bytes; converting it makes a copy that outlives
    // `picture`. The row length is given because the rows are packed: at width 5 a row has 15
    // bytes, where QImage would by default expect 16. RGB32 also lets showPictures() write pixels
    // as QRgb.
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

QString colourText(const std::array<std::uint8_t, 3> &rgb)
{
    return QColor(rgb[0], rgb[1], rgb[2]).name();
}

QScrollArea *pictureArea(QWidget *parent, QLabel *label)
{
    auto *area = new QScrollArea(parent);
    area->setWidget(label);
    area->setAlignment(Qt::AlignCenter);
    // The label keeps the size showPictures() gives it, and the area scrolls when that is larger
    // than its viewport.
    area->setWidgetResizable(false);
    return area;
}

} // namespace

PictureCompare::PictureCompare(QWidget *parent)
    : QWidget(parent)
    , m_zoom(new QComboBox(this))
    , m_mark(new QCheckBox(QStringLiteral("Mark Changes"), this))
    , m_summary(new QLabel(this))
    , m_beforeLabel(new QLabel(this))
    , m_afterLabel(new QLabel(this))
    , m_palette(new QListWidget(this))
{
    m_zoom->setObjectName(QStringLiteral("CompareZoom"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    // The position in the box is the zoom itself: 0 is Fit and 3 is 3x. scale() relies on this, so
    // no entry may be put in between.
    m_zoom->addItem(QStringLiteral("Fit"));
    for (int step = 1; step <= MaxZoom; ++step)
        m_zoom->addItem(QStringLiteral("%1x").arg(step));
    m_mark->setObjectName(QStringLiteral("MarkChangesButton"));
    m_mark->setChecked(true);
    m_summary->setObjectName(QStringLiteral("PictureSummary"));
    m_beforeLabel->setObjectName(QStringLiteral("BeforePicture"));
    m_beforeLabel->setAccessibleName(QStringLiteral("Old version's picture"));
    m_afterLabel->setObjectName(QStringLiteral("AfterPicture"));
    m_afterLabel->setAccessibleName(QStringLiteral("New version's picture"));
    m_beforeArea = pictureArea(this, m_beforeLabel);
    m_afterArea = pictureArea(this, m_afterLabel);
    m_palette->setObjectName(QStringLiteral("PaletteChanges"));
    m_palette->setAccessibleName(QStringLiteral("Palette changes"));
    m_palette->setMaximumWidth(240);

    auto *controls = new QHBoxLayout;
    auto *zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setBuddy(m_zoom);
    controls->addWidget(zoomLabel);
    controls->addWidget(m_zoom);
    controls->addWidget(m_mark);
    controls->addWidget(m_summary, 1);
    auto *sides = new QHBoxLayout;
    sides->addWidget(m_beforeArea, 1);
    sides->addWidget(m_afterArea, 1);
    sides->addWidget(m_palette);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addLayout(sides, 1);

    // Connected last, because adding the first entry and ticking the box already emit these
    // signals while there is nothing to draw.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &PictureCompare::showPictures);
    connect(m_mark, &QCheckBox::toggled, this, &PictureCompare::showPictures);
}

void PictureCompare::show(const RgbImage &before, const RgbImage &after, const PictureDiff &diff)
{
    m_beforeImage = imageOf(before);
    m_afterImage = imageOf(after);
    m_changed = diff.changed;
    if (diff.sameSize)
        m_summary->setText(QStringLiteral("%1 of %2 pixels differ").arg(groupedNumber(diff.differing), groupedNumber(diff.pixels)));
    else
        m_summary->setText(QStringLiteral("The sizes differ: %1 x %2 and %3 x %4")
                               .arg(before.width)
                               .arg(before.height)
                               .arg(after.width)
                               .arg(after.height));
    m_mark->setEnabled(diff.sameSize);
    m_palette->clear();
    for (const PaletteChange &change : diff.palette)
        m_palette->addItem(QStringLiteral("%1: %2 \u2192 %3").arg(change.index).arg(colourText(change.before), colourText(change.after)));
    if (diff.palette.empty())
        m_palette->addItem(QStringLiteral("No palette changes"));
    // Called directly, as a new pair of pictures changes neither the zoom nor the mark box.
    showPictures();
}

void PictureCompare::clear()
{
    show({}, {}, {});
}

QString PictureCompare::summary() const
{
    return m_summary->text();
}

// One step serves both pictures, worked out from the larger width and the larger height of the
// two. For 256 x 128 and 512 x 64 that is 512 x 128, and a viewport of 1200 x 700 gives min(2, 5),
// so Fit shows both at 2x. Null images give 1, which also keeps the divisions below from a zero.
int PictureCompare::scale() const
{
    const int width = std::max(m_beforeImage.width(), m_afterImage.width());
    const int height = std::max(m_beforeImage.height(), m_afterImage.height());
    if (width <= 0 || height <= 0)
        return 1;
    // A large picture is not blown up past what a screen shows of it.
    const int most = std::clamp(MaxShownSide / std::max(width, height), 1, MaxZoom);
    // A chosen zoom is still held to the limit: with a side of 2048 it is 8192 / 2048 = 4, so
    // choosing 8x shows 4x.
    if (m_zoom->currentIndex() > 0)
        return std::min(m_zoom->currentIndex(), most);
    const QSize room = m_beforeArea->viewport()->size();
    // A picture larger than the viewport divides to 0 and is raised to 1, so Fit never shrinks a
    // picture; it scrolls instead.
    return std::clamp(std::min(room.width() / width, room.height() / height), 1, most);
}

QImage PictureCompare::shownAfter() const
{
    return m_afterLabel->pixmap().toImage();
}

void PictureCompare::showPictures()
{
    const int step = scale();
    const bool marked = m_mark->isChecked() && !m_changed.empty();
    for (auto [image, label] : {std::pair{&m_beforeImage, m_beforeLabel}, std::pair{&m_afterImage, m_afterLabel}}) {
        // Shares its pixels with the kept image until scanLine() detaches it, so the marks go into
        // the copy. Marking needs one flag for each pixel; with any other count the picture stays
        // unmarked.
        QImage shown = *image;
        if (marked && shown.width() * shown.height() == static_cast<int>(m_changed.size()))
            for (int y = 0; y < shown.height(); ++y) {
                // The flags run row by row without gaps: at width 64, the pixel at x 3, y 2 has
                // flag 2 * 64 + 3 = 131.
                auto *row = reinterpret_cast<QRgb *>(shown.scanLine(y));
                for (int x = 0; x < shown.width(); ++x)
                    if (m_changed[static_cast<std::size_t>(y) * shown.width() + x])
                        row[x] = MarkColour;
            }
        // Scaled after marking and without smoothing, so a marked pixel becomes a sharp block of
        // step x step.
        if (!shown.isNull())
            shown = shown.scaled(shown.size() * step, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        label->setPixmap(QPixmap::fromImage(shown));
        label->resize(shown.size());
    }
}

void PictureCompare::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only Fit depends on the room there is; a fixed zoom needs no redrawing.
    if (m_zoom->currentIndex() == 0)
        showPictures();
}

} // namespace quarn
