/*
 * Runs a pane that shows one entry's picture and writes it, or its palette, to disk. An entry is
 * read in a background job, whose result goes through show(), the one place that replaces
 * m_picture and brings the view, palette grid, status line and controls into step with it. Zoom
 * changes from the box, the wheel and the keys all meet in setZoom(). Both exports start from
 * m_picture and m_entry: a PNG is written on its own thread, which the destructor waits for, while
 * a palette is written at once. Either way the result ends in the status line and in saved().
 */
#include "ui/picturepane.h"

#include "archive/openarchive.h"
#include "platform/codepage.h"
#include "platform/savefile.h"
#include "preview/palettefile.h"
#include "preview/pngwriter.h"
#include "ui/filechooser.h"
#include "ui/backgroundjob.h"
#include "ui/palettegrid.h"
#include "ui/pictureview.h"
#include "ui/qimagerows.h"
#include "ui/uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

namespace quarn {

namespace {

const QString PngFilter = QStringLiteral("PNG pictures (*.png)");
// Compared with the dialog's selected filter to tell which kind of PNG was asked for, so the
// dialog must be given this very string.
const QString IndexedPngFilter = QStringLiteral("Indexed PNG (keeps the palette) (*.png)");

// Ties a palette format to the dialog filter that selects it and to the extension, without its
// dot, that a name gets from it.
struct PaletteChoice {
    PaletteFormat format;
    QString filter;
    QString suffix;
};
// The first one is the default: its suffix is in the proposed name, and it is used when no filter
// matches.
const PaletteChoice PaletteChoices[] = {
    {PaletteFormat::Gimp, QStringLiteral("GIMP palette (*.gpl)"), QStringLiteral("gpl")},
    {PaletteFormat::Jasc, QStringLiteral("JASC palette (*.pal)"), QStringLiteral("pal")},
    {PaletteFormat::Adobe, QStringLiteral("Adobe colour table (*.act)"), QStringLiteral("act")},
};

// Describes one pixel, which must lie inside the image. An indexed pixel of pure red at 3, 5 with
// index 7 gives "x 3, y 5: index 7, #FF0000".
QString pixelText(const QImage &image, QPoint pixel)
{
    const QString where = QStringLiteral("x %1, y %2: ").arg(pixel.x()).arg(pixel.y());
    const QRgb colour = image.pixel(pixel);
    const QString name = QColor(colour).name(QColor::HexRgb).toUpper();
    // Tested before alpha, since pixelIndex() is defined only for images with a colour table and
    // the index is what matters there.
    if (image.format() == QImage::Format_Indexed8)
        return where + QStringLiteral("index %1, %2").arg(image.pixelIndex(pixel)).arg(name);
    if (image.hasAlphaChannel())
        return where + QStringLiteral("%1, alpha %2").arg(name).arg(qAlpha(colour));
    return where + name;
}

} // namespace

PicturePane::PicturePane(QWidget *parent)
    : QWidget(parent)
    , m_loader(new BackgroundJob(this))
    , m_zoom(new QComboBox)
    , m_tiled(new QCheckBox(QStringLiteral("Tile 3 x 3")))
    , m_background(new QComboBox)
    , m_savePng(new QPushButton(QStringLiteral("Save as PNG...")))
    , m_exportPalette(new QPushButton(QStringLiteral("Export Palette...")))
    , m_scroll(new QScrollArea)
    , m_view(new PictureView)
    , m_palette(new PaletteGrid)
    , m_status(new QLabel)
{
    setObjectName(QStringLiteral("PicturePane"));
    m_zoom->setObjectName(QStringLiteral("ZoomBox"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    m_zoom->addItem(QStringLiteral("Fit"), PictureView::Fit);
    // Each row carries its zoom as data, and setZoom() finds the row by that data, not by its
    // position.
    for (int factor = 1; factor <= PictureView::MaxZoom; ++factor)
        m_zoom->addItem(QStringLiteral("%1x").arg(factor), factor);
    m_tiled->setObjectName(QStringLiteral("TileBox"));
    m_background->setObjectName(QStringLiteral("BackgroundBox"));
    m_background->setAccessibleName(QStringLiteral("Background"));
    m_background->addItem(QStringLiteral("Checks"), int(PictureView::Background::Checks));
    m_background->addItem(QStringLiteral("Black"), int(PictureView::Background::Black));
    m_background->addItem(QStringLiteral("White"), int(PictureView::Background::White));
    m_savePng->setObjectName(QStringLiteral("SavePngButton"));
    m_exportPalette->setObjectName(QStringLiteral("ExportPaletteButton"));
    m_view->setObjectName(QStringLiteral("PictureView"));
    m_scroll->setObjectName(QStringLiteral("PictureScroll"));
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true); // at Fit
    m_scroll->setAlignment(Qt::AlignCenter);
    m_status->setObjectName(QStringLiteral("PictureStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden when it has nothing to say, its room kept: the picture must
    // not move as the pointer does.
    QSizePolicy keepsRoom = m_status->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    m_status->setSizePolicy(keepsRoom);

    auto *controls = new QHBoxLayout;
    auto *zoomLabel = new QLabel(QStringLiteral("&Zoom:"));
    zoomLabel->setBuddy(m_zoom);
    auto *backgroundLabel = new QLabel(QStringLiteral("&Background:"));
    backgroundLabel->setBuddy(m_background);
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (QWidget *control : {static_cast<QWidget *>(zoomLabel), static_cast<QWidget *>(m_zoom),
                             static_cast<QWidget *>(m_tiled), static_cast<QWidget *>(backgroundLabel),
                             static_cast<QWidget *>(m_background)})
        controls->addWidget(control);
    controls->addStretch();
    controls->addWidget(m_savePng);
    controls->addWidget(m_exportPalette);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_scroll, 1);
    middle->addWidget(m_palette, 0, Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(middle, 1);
    layout->addWidget(m_status);

    // activated comes only from the user's choice, so setZoom() can set the box's current row
    // without being called again from here.
    connect(m_zoom, &QComboBox::activated, this, [this](int row) { setZoom(m_zoom->itemData(row).toInt()); });
    connect(m_tiled, &QCheckBox::toggled, this, [this](bool tiled) {
        m_view->setTiled(tiled);
        setZoom(m_view->zoom()); // three times the size
    });
    connect(m_background, &QComboBox::activated, this, [this](int row) {
        m_view->setBackground(PictureView::Background(m_background->itemData(row).toInt()));
    });
    connect(m_view, &PictureView::hovered, this, &PicturePane::tellPixel);
    // One call for each step, so the limits hold at every one: 2 zooms in twice, -1 zooms out
    // once, and 0 does nothing.
    connect(m_view, &PictureView::zoomWheeled, this, [this](int steps) {
        for (; steps > 0; --steps)
            zoomIn();
        for (; steps < 0; ++steps)
            zoomOut();
    });
    connect(m_savePng, &QPushButton::clicked, this, &PicturePane::saveAsPng);
    connect(m_exportPalette, &QPushButton::clicked, this, &PicturePane::exportPalette);
    // Needs every widget to exist: it empties the pane through show(), which also sets which
    // controls start disabled or hidden.
    clear();
}

PicturePane::~PicturePane()
{
    // Writers are found as direct children, which is why saveAsPng() gives them this parent.
    // Disconnecting first keeps a finished save from reporting to a pane that is going away, and
    // waiting is needed because a QThread must not be destroyed while it runs.
    for (QThread *writer : findChildren<QThread *>(Qt::FindDirectChildrenOnly)) {
        writer->disconnect(this);
        writer->wait();
    }
}

void PicturePane::clear()
{
    m_loader->stop();
    m_entry = {};
    show({});
}

bool PicturePane::isLoading() const
{
    return m_loader->isRunning();
}

QString PicturePane::statusText() const
{
    return m_status->text();
}

// An entry that is not valid leaves the pane blank, with no status text.
void PicturePane::showEntry(const InspectedEntry &entry)
{
    show({});
    m_entry = entry;
    if (!entry.isValid())
        return;
    setStatus(QStringLiteral("Reading the picture..."));
    // The job works on its own copy of the entry and touches no widget; everything that does is in
    // the function it returns.
    m_loader->run([this, entry](const std::atomic<bool> &stop) -> std::function<void()> {
        LoadedPicture picture = loadPicture(entry, stop);
        // A stopped read yields neither image nor problem, so showing it would blank the pane
        // without a reason.
        if (stop)
            return {};
        return [this, picture = std::move(picture)]() mutable {
            show(std::move(picture));
            emit loaded();
        };
    });
}

// Takes over the picture and derives all that is displayed from it. A default LoadedPicture
// empties the pane, as its image is null and so not indexed. The name hides QWidget::show() for
// calls made through a PicturePane.
void PicturePane::show(LoadedPicture picture)
{
    m_picture = std::move(picture);
    m_view->setPicture(m_picture.image);
    m_palette->setColours(m_picture.isIndexed() ? m_picture.image.colorTable() : QList<QRgb>());
    m_palette->setVisible(m_picture.isIndexed());
    setStatus(m_picture.problem);
    updateControls();
}

void PicturePane::setStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setHidden(text.isEmpty()); // nothing to read
}

void PicturePane::updateControls()
{
    const bool shown = !m_picture.image.isNull();
    for (QWidget *control : {static_cast<QWidget *>(m_zoom), static_cast<QWidget *>(m_tiled),
                             static_cast<QWidget *>(m_background), static_cast<QWidget *>(m_savePng)})
        control->setEnabled(shown);
    m_exportPalette->setEnabled(m_picture.isIndexed());
}

// At Fit the scroll area sizes the view; at a whole step it no longer does, so the view is resized
// to its hint here. Calling this again with the same zoom therefore refreshes the size, as tiling
// needs.
void PicturePane::setZoom(int zoom)
{
    m_view->setZoom(zoom);
    m_scroll->setWidgetResizable(zoom == PictureView::Fit);
    if (zoom != PictureView::Fit)
        m_view->resize(m_view->sizeHint());
    m_zoom->setCurrentIndex(m_zoom->findData(zoom));
}

void PicturePane::zoomIn()
{
    if (m_picture.image.isNull())
        return;
    // From Fit, the next whole step above what Fit shows.
    const int now = m_view->zoom() == PictureView::Fit ? int(m_view->scale()) : m_view->zoom();
    setZoom(std::min(now + 1, PictureView::MaxZoom));
}

void PicturePane::zoomOut()
{
    if (m_picture.image.isNull())
        return;
    // Rounding up first gives the next whole step below what Fit shows: a scale of 2.6 becomes 3
    // and then 2, and exactly 3 also becomes 2. The result is never below 1.
    if (m_view->zoom() == PictureView::Fit)
        setZoom(std::max(int(std::ceil(m_view->scale())) - 1, 1));
    else
        setZoom(std::max(m_view->zoom() - 1, 1));
}

void PicturePane::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Ctrl with the equals key counts too, since on many keyboards plus is that key with Shift.
    if (event->matches(QKeySequence::ZoomIn) || (control && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)))
        zoomIn();
    else if (event->matches(QKeySequence::ZoomOut) || (control && event->key() == Qt::Key_Minus))
        zoomOut();
    else
        QWidget::keyPressEvent(event);
}

// A negative x means no pixel is under the pointer and clears the line. Without an image nothing
// is touched, so the reason for its absence stays readable.
void PicturePane::tellPixel(QPoint pixel)
{
    if (m_picture.image.isNull())
        return;
    setStatus(pixel.x() < 0 ? QString() : pixelText(m_picture.image, pixel));
}

// Needs a valid m_entry, which both callers check first. An entry BRICK in an archive in /maps
// gives /maps/BRICK.png for the suffix "png".
QString PicturePane::proposedPath(const QString &suffix) const
{
    const QString folder = QFileInfo(fromLocalPath(m_entry.archive->absolutePath())).absolutePath();
    return QDir(folder).filePath(QString::fromStdString(cp1252ToUtf8(m_entry.entry.name.view())) + QLatin1Char('.')
                                 + suffix);
}

void PicturePane::saveAsPng()
{
    if (m_picture.image.isNull() || !m_entry.isValid())
        return;
    QFileDialog dialog(this, QStringLiteral("Save as PNG"));
    dialog.setObjectName(QStringLiteral("SavePictureDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The indexed filter is offered only for an indexed picture, so PngColours::Indexed cannot be
    // chosen for one without a palette.
    QStringList filters{PngFilter};
    if (m_picture.isIndexed())
        filters << IndexedPngFilter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(proposedPath(QStringLiteral("png")));
    const QString chosen = FileChooser::choose(dialog);
    if (chosen.isEmpty())
        return;
    const PngColours colours = dialog.selectedNameFilter() == IndexedPngFilter ? PngColours::Indexed : PngColours::Rgb;
    const std::string path = QFile::encodeName(chosen).toStdString();

    // Written on a thread of its own: a large picture takes seconds.
    auto failure = std::make_shared<std::exception_ptr>();
    // The thread holds its own QImage, which shares the pixels, so another entry can be shown
    // meanwhile. An exception must not leave the thread's function, as that would end the program;
    // it is kept in `failure`, which is read only after the thread has finished.
    QThread *writer = QThread::create([image = m_picture.image, path, colours, failure] {
        try {
            QImageRows rows(image);
            writePng(rows, path, colours);
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    writer->setParent(this);
    // With the pane as context the handler runs in the pane's thread, where widgets may be
    // touched.
    connect(writer, &QThread::finished, this, [this, writer, failure, path] {
        writer->deleteLater();
        const QString text = *failure ? QStringLiteral("The picture was not saved: ") + failureText(*failure)
                                      : QStringLiteral("Saved ") + fromLocalPath(path);
        setStatus(text);
        emit saved(text);
    });
    writer->start();
}

void PicturePane::exportPalette()
{
    if (!m_picture.isIndexed() || !m_entry.isValid())
        return;
    QFileDialog dialog(this, QStringLiteral("Export Palette"));
    dialog.setObjectName(QStringLiteral("ExportPaletteDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const PaletteChoice &choice : PaletteChoices)
        filters << choice.filter;
    dialog.setNameFilters(filters);
    // No default suffix is set, unlike for PNG, so a name typed without an extension arrives as it
    // is and the filter can decide.
    dialog.selectFile(proposedPath(PaletteChoices[0].suffix));
    QString chosen = FileChooser::choose(dialog);
    if (chosen.isEmpty())
        return;
    // The name's extension says the format; without one known, the filter
    // chosen does, and gives the name its extension.
    std::optional<PaletteFormat> format = paletteFormatOf(QFile::encodeName(chosen).toStdString());
    if (!format) {
        // For example, "brick" with the JASC filter becomes "brick.pal".
        const PaletteChoice *choice = &PaletteChoices[0];
        for (const PaletteChoice &each : PaletteChoices)
            if (each.filter == dialog.selectedNameFilter())
                choice = &each;
        format = choice->format;
        chosen += QLatin1Char('.') + choice->suffix;
    }
    const std::string path = QFile::encodeName(chosen).toStdString();
    try {
        const std::string bytes = paletteFileBytes(QImageRows::paletteOf(m_picture.image.colorTable()), *format,
                                                   cp1252ToUtf8(m_entry.entry.name.view()));
        saveBytes(path, bytes.data(), bytes.size());
        setStatus(QStringLiteral("Saved ") + fromLocalPath(path));
    } catch (...) {
        setStatus(QStringLiteral("The palette was not saved: ") + failureText(std::current_exception()));
    }
    // Sent after a failure too; only the text tells the two apart.
    emit saved(statusText());
}

} // namespace quarn
