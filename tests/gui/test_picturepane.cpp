// The inspector's picture pane, in a window of the test's own: pictures of
// each kind read on a worker thread, zoom and tiles drawn pixel for pixel,
// the pixel under the pointer, the palette, saving as PNG and as palette
// files, and entries made to hurt.

#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "tools/pcxbuilder.h"
#include "tools/rezwriter.h"
#include "ui/filechooser.h"
#include "ui/palettegrid.h"
#include "ui/picturepane.h"
#include "ui/pictureview.h"

#include <QAccessible>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;

namespace {

// Colour i of the textures' palette: distinct, and telling its index.
std::uint32_t colourOf(int i)
{
    // Red is i, green 255 - i, blue i * 7 modulo 256, so 7 gives 07 F8 31. The top byte stays
    // zero; expectedColour adds the alpha where a pixel of an image is compared.
    return std::uint32_t(i) << 16 | std::uint32_t(255 - i) << 8 | std::uint32_t(i * 7 % 256);
}

std::array<std::uint32_t, 256> texturePalette()
{
    std::array<std::uint32_t, 256> palette{};
    // All 256 colours are filled, though the test pictures use a handful of them. The PNG and
    // palette file tests rely on this when they look at colours that no pixel has.
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = colourOf(i);
    return palette;
}

// 4 x 2 pixels: indices 1 2 3 4 on top, 5 6 7 8 below.
const std::string SkyIndices{1, 2, 3, 4, 5, 6, 7, 8};

std::string qtPicture(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. If the encoder
    // fails, the test is marked as failed and whatever was written is still returned.
    EXPECT_TRUE(image.save(&buffer, format));
    return buffer.data().toStdString();
}

// A TGA of 3 x 1 true-colour pixels, bottom row first: blue, green, red in each.
std::string tgaPicture()
{
    // Two-byte header fields are little-endian, so setting the low byte is enough for the small
    // width and height here. The bytes left at zero include the image ID length, so the pixels
    // follow the 18 bytes directly.
    std::string header(18, '\0');
    header[2] = 2;  // uncompressed true colour
    header[12] = 3; // width
    header[14] = 1; // height
    // 24 bits a pixel makes 3 bytes each, hence the 9 given below. The lengths are spelled out
    // because the strings contain zero bytes, at which a plain literal would be cut. The first
    // pixel, 00 00 FF in blue, green, red order, is red.
    header[16] = 24;
    // Qt reads only TGA 2.0, which ends in its footer.
    return header + std::string("\x00\x00\xFF" "\x00\xFF\x00" "\xFF\x00\x00", 9) + std::string(8, '\0')
           + std::string("TRUEVISION-XFILE.\0", 18);
}

// A PNG whose header claims 60000 x 60000 pixels of 8-bit RGB, and no pixels.
std::string hugePngHeader()
{
    // PNG stores its numbers with the high byte first: 60000 becomes 00 00 EA 60.
    const auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // Takes the four-letter type and the data in one string, since the checksum covers both. The
    // length field counts the data alone, hence the minus 4: "IDAT" by itself gives a chunk of
    // length 0.
    const auto chunk = [&](const std::string &typeAndData) {
        std::uint32_t crc = 0xFFFFFFFFu; // PNG's CRC-32
        for (const char byte : typeAndData) {
            // The cast keeps a byte such as EA from being sign-extended where char is signed,
            // which would flip the upper bits of the checksum as well.
            crc ^= std::uint8_t(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return be32(std::uint32_t(typeAndData.size() - 4)) + typeAndData + be32(crc ^ 0xFFFFFFFFu);
    };
    // The checksums are correct, so a reader gets as far as the size in the header and has no
    // damaged chunk to complain of first. The five bytes after the size are the depth 8, colour
    // type 2 for RGB, and zeros for compression, filter and interlace.
    return "\x89PNG\r\n\x1A\n" + chunk("IHDR" + be32(60000) + be32(60000) + std::string{8, 2, 0, 0, 0})
           + chunk("IDAT") + chunk("IEND");
}

// Builds one archive of sample pictures on disk, opens it, and hands out its entries by name. The
// members are destroyed in reverse order, so the entries and this struct's hold on the archive go
// before the directory does.
struct Pictures {
    TempDir dir;
    std::string path;
    ArchivePtr archive;
    // Keyed by the name without its tag, so two samples may not share a name even if their tags
    // differ: the later one would replace the earlier.
    std::map<std::string, EntryRecord> entries;

    Pictures()
    {
        // One half-transparent colour, #0A141E with alpha 128. The PNG keeps the alpha; the BMP
        // and JPEG are made from a copy without it. JPEG is lossy, so the tests check its size and
        // kind but not its colours.
        QImage photo(3, 2, QImage::Format_ARGB32);
        photo.fill(qRgba(10, 20, 30, 128));
        // 1 x 1, colours red and blue, its pixel index 0 (Qt writes no GIF).
        const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\xFF"
                              "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                              35);
        // Braces in std::string{9, 10} make two bytes, 9 and 10; parentheses would make nine bytes
        // of value 10. The entry "shortdtx" claims 4 x 4 pixels but carries two: 1068 bytes come
        // before the pixels, so it has 1070 of the 1084 it needs.
        const std::vector<rezwriter::FileLayout> files{
            {"sky", "DTX", rezwriter::makeDtx(4, 2, texturePalette(), SkyIndices)},
            {"lower", "dtx", rezwriter::makeDtx(2, 1, texturePalette(), std::string{9, 10})},
            {"shortdtx", "DTX", rezwriter::makeDtx(4, 4, texturePalette(), "ab")},
            {"paint", "PCX", pcxbuilder::indexedPcx(4, 2, texturePalette(), SkyIndices)},
            {"planes", "pcx", pcxbuilder::rgbPcx(2, 1, std::string("\xFF\x00\x00\x00\x00\xFF", 6))},
            {"badpcx", "PCX", std::string("\x0A\x05\x01\x08", 4)},
            {"photo", "PNG", qtPicture(photo, "PNG")},
            {"flat", "BMP", qtPicture(photo.convertToFormat(QImage::Format_RGB32), "BMP")},
            {"shot", "JPG", qtPicture(photo.convertToFormat(QImage::Format_RGB32), "JPEG")},
            {"anim", "GIF", gif},
            {"target", "TGA", tgaPicture()},
            {"wide", "PNG", hugePngHeader()},
            {"notes", "TXT", "hello, this is no picture at all"},
        };
        path = dir.write("pictures.rez", rezwriter::buildArchive(DirLayout{"", {}, {{"art", files, {}}}}));
        archive = openArchive(path).archive;
        // The directory "art" is the one child of the root, so child(0) is where the samples are.
        for (const EntryRecord &entry : archive->tree().root().child(0)->entries())
            entries[std::string(entry.name.view())] = entry;
    }

    // Uses at(), so a misspelt name throws instead of quietly adding an empty entry. The path is
    // made from the directory and the name, without the tag.
    InspectedEntry operator[](const std::string &name) const
    {
        return {archive, entries.at(name), QStringLiteral("art/") + QString::fromStdString(name), {}};
    }
};

// The pane alone in a window, as the inspector will hold it.
struct PaneWindow {
    QWidget window;
    PicturePane *pane = new PicturePane;

    PaneWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(pane);
        window.resize(900, 700);
        EXPECT_TRUE(showActive(&window));
    }

    // Starts the read and waits until the pane is no longer loading. True means that loading has
    // ended, not that there is a picture: a refused entry returns true too, so callers look at
    // picture() and statusText() as well.
    bool show(const InspectedEntry &entry)
    {
        pane->showEntry(entry);
        return waitFor([this] { return !pane->isLoading(); });
    }

    // Chooses a zoom as a user would. A failed ASSERT in here leaves this helper but not the test
    // that called it, so the checks that follow still run.
    void chooseZoom(const QString &text)
    {
        auto *zoom = pane->findChild<QComboBox *>(QStringLiteral("ZoomBox"));
        // findText gives -1 for a text that is not in the list; without the check below, that
        // would clear the selection.
        const int row = zoom->findText(text);
        ASSERT_GE(row, 0) << text.toStdString();
        zoom->setCurrentIndex(row);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by
        // hand, after the row is set so that a slot reading the box sees the new one. It is sent
        // even if the row was already current.
        emit zoom->activated(row);
    }

    // The view as the screen shows it.
    QImage shown() const { return pane->view()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

QRgb expectedColour(int index)
{
    // QImage gives the pixels of an RGB32 image with alpha FF, and the comparisons cover all 32
    // bits, so colour 7 is expected as FF07F831.
    return 0xFF000000u | colourOf(index);
}

} // namespace

TEST(PicturePane, ReadsEachKindOfPicture)
{
    Pictures pictures;
    const struct {
        const char *name;
        const char *kind;
        QSize size;
        bool indexed;
        const char *problem;
    } cases[] = {
        {"sky", "DTX texture", {4, 2}, true, ""},
        {"lower", "DTX texture", {2, 1}, true, ""}, // by its header, not its tag
        {"paint", "PCX picture", {4, 2}, true, ""},
        {"planes", "PCX picture", {2, 1}, false, ""},
        {"photo", "PNG picture", {3, 2}, false, ""},
        {"flat", "BMP picture", {3, 2}, false, ""},
        {"shot", "JPEG picture", {3, 2}, false, ""},
        {"anim", "GIF picture", {1, 1}, false, ""},
        {"target", "TGA picture", {3, 1}, false, ""},
        {"shortdtx", "", {0, 0}, false,
         "The texture's data ends before its pixels do (4 x 4 pixels need 1084 bytes, the entry has 1070)."},
        {"notes", "", {0, 0}, false,
         "Not a picture the program can show: it is no DTX texture, nor a PCX, PNG, BMP, JPEG, GIF or TGA picture."},
        {"badpcx", "", {0, 0}, false, "The PCX picture is too short for its header (the entry has 4 bytes, a header 128)."},
    };
    // One window serves all the cases. The refused entries come after pictures that loaded, so the
    // checks also show that the earlier kind, image and palette grid do not linger.
    PaneWindow w;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(w.show(pictures[c.name]));
        const LoadedPicture &picture = w.pane->picture();
        EXPECT_EQ(picture.kind.toStdString(), c.kind);
        EXPECT_EQ(picture.image.size(), c.size);
        EXPECT_EQ(picture.isIndexed(), c.indexed);
        EXPECT_EQ(w.pane->statusText().toStdString(), c.problem);
        // isVisible is true only if the parents are shown too, which is why the pane must be in a
        // window that is on the screen.
        EXPECT_EQ(w.pane->findChild<PaletteGrid *>()->isVisible(), c.indexed);
    }
    // The texture keeps its palette and indices; the TGA its colours.
    ASSERT_TRUE(w.show(pictures["sky"]));
    const QImage &sky = w.pane->picture().image;
    // Column 2 of row 1 is byte 1 * 4 + 2 = 6 of SkyIndices, which is 7.
    EXPECT_EQ(sky.pixelIndex(2, 1), 7);
    EXPECT_EQ(sky.colorTable().size(), 256);
    EXPECT_EQ(sky.color(7), expectedColour(7));
    // The same pixels and palette as "sky", stored as PCX, so the same index and colour must come
    // out.
    ASSERT_TRUE(w.show(pictures["paint"]));
    EXPECT_EQ(w.pane->picture().image.pixelIndex(2, 1), 7);
    EXPECT_EQ(w.pane->picture().image.color(7), expectedColour(7));
    ASSERT_TRUE(w.show(pictures["planes"]));
    EXPECT_EQ(w.pane->picture().image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(w.pane->picture().image.pixel(1, 0), qRgb(0, 0, 255));
    ASSERT_TRUE(w.show(pictures["target"]));
    // The file holds blue, green, red; a reader that took the bytes in their stored order would
    // swap the first and last pixels' colours.
    EXPECT_EQ(w.pane->picture().image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(w.pane->picture().image.pixel(2, 0), qRgb(0, 0, 255));
}

TEST(PicturePane, ZoomsByWholeStepsWithSharpPixels)
{
    Pictures pictures;
    PaneWindow w;
    ASSERT_TRUE(w.show(pictures["sky"]));
    PictureView *view = w.pane->view();
    w.chooseZoom(QStringLiteral("5x"));
    EXPECT_EQ(view->size(), QSize(20, 10));
    // The loop maps a point back to its texture pixel by whole division: (12, 7) is column 2, row
    // 1, so index 7. It counts pixels of the grabbed image, which equal the view's when the device
    // pixel ratio is 1.
    const QImage shown = w.shown();
    // Each texture pixel is a 5 x 5 block of exactly its colour.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(shown.pixel(x, y), expectedColour(SkyIndices[std::size_t(y / 5 * 4 + x / 5)])) << x << "," << y;

    // Ctrl++ and Ctrl+- step, held within 1x to 16x; Ctrl and the wheel too.
    const struct {
        const char *name;
        std::function<void()> press;
        // The zoom expected after the step. Each step starts where the one before left off, so
        // their order matters: 5 to 6, 5, 7, then nine presses down stop at 1 and twenty up stop
        // at 16.
        int zoom;
    } steps[] = {
        {"Ctrl++", [&] { QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier); }, 6},
        {"Ctrl+-", [&] { QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier); }, 5},
        {"Ctrl+wheel up", [&] {
             // An angle delta of 240 is two wheel notches of 120, hence two steps, from 5x to 7x.
             // sendEvent delivers at once, so the event may live on the stack.
             QWheelEvent wheel(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 240), Qt::NoButton,
                               Qt::ControlModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view, &wheel);
         }, 7},
        {"Ctrl+- to 1x", [&] { for (int i = 0; i < 9; ++i) QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier); }, 1},
        {"Ctrl++ to 16x", [&] { for (int i = 0; i < 20; ++i) QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier); }, 16},
    };
    for (const auto &step : steps) {
        step.press();
        EXPECT_EQ(view->zoom(), step.zoom) << step.name;
        EXPECT_EQ(view->size(), QSize(4, 2) * step.zoom) << step.name;
        // The zoom box must follow keys and wheel, not just set the zoom itself.
        EXPECT_EQ(w.pane->findChild<QComboBox *>(QStringLiteral("ZoomBox"))->currentText().toStdString(),
                  std::to_string(step.zoom) + "x");
    }

    // Fit: the largest whole step that fits; Ctrl++ goes on from there.
    w.chooseZoom(QStringLiteral("Fit"));
    // At 16x the picture takes 64 x 32 of a 900 x 700 window, so the top step is reached before
    // the room runs out.
    const int fit = int(view->scale());
    EXPECT_EQ(fit, 16) << "a picture of 4 x 2 fits 16 times over";
    w.chooseZoom(QStringLiteral("Fit"));
    // Minus is pressed because the fitted zoom is already the highest, where plus would change
    // nothing.
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 15);
}

TEST(PicturePane, TilesThreeByThreeAndTellsThePixelUnderThePointer)
{
    Pictures pictures;
    PaneWindow w;
    ASSERT_TRUE(w.show(pictures["sky"]));
    PictureView *view = w.pane->view();
    w.chooseZoom(QStringLiteral("2x"));
    w.pane->findChild<QCheckBox *>(QStringLiteral("TileBox"))->setChecked(true);
    EXPECT_EQ(view->size(), QSize(24, 12));
    // At 2x a tile is 8 x 4, and three each way make 24 x 12. The remainders in the loop wrap a
    // point into its tile: (13, 7) is column 6 % 4 = 2 and row 3 % 2 = 1, index 7 again.
    const QImage shown = w.shown();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(shown.pixel(x, y), expectedColour(SkyIndices[std::size_t(y / 2 % 2 * 4 + x / 2 % 4)]))
                << x << "," << y;

    // Over the middle tile's pixel (2, 1): index 7.
    QTest::mouseMove(view, QPoint(8 + 2 * 2 + 1, 4 + 1 * 2 + 1));
    EXPECT_TRUE(waitFor([&] { return !w.pane->statusText().isEmpty(); }));
    EXPECT_EQ(w.pane->statusText(), QStringLiteral("x 2, y 1: index 7, ") + QColor(expectedColour(7)).name().toUpper());

    // A picture without a palette: its colour, and its alpha.
    ASSERT_TRUE(w.show(pictures["photo"]));
    w.chooseZoom(QStringLiteral("3x"));
    // Just above and left of the centre lies pixel (1, 0), tiled or not: in 27 x 18 the point is
    // (12, 8), which is (3, 2) within its 9 x 6 tile, and in a single 9 x 6 picture it is (3, 2)
    // as well.
    QTest::mouseMove(view, QPoint(view->width() / 2 - 1, view->height() / 2 - 1));
    EXPECT_TRUE(waitFor([&] { return !w.pane->statusText().isEmpty(); }));
    EXPECT_EQ(w.pane->statusText(), QStringLiteral("x 1, y 0: #0A141E, alpha 128"));
}

TEST(PicturePane, PaletteGridNamesEverySwatch)
{
    Pictures pictures;
    PaneWindow w;
    ASSERT_TRUE(w.show(pictures["sky"]));
    auto *grid = w.pane->findChild<PaletteGrid *>();
    ASSERT_NE(grid, nullptr);
    // Qt keeps accessible interfaces in a cache of its own, so neither the table's nor the cells'
    // may be deleted here.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Palette");
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 16);
    EXPECT_EQ(table->tableInterface()->columnCount(), 16);
    const struct {
        int index;
        const char *text;
    } swatches[] = {
        {0, "0: #00FF00, red 0, green 255, blue 0"},
        {7, "7: #07F831, red 7, green 248, blue 49"},
        {255, "255: #FF00F9, red 255, green 0, blue 249"},
    };
    for (const auto &s : swatches) {
        // Swatches run row by row, 16 to a row: 7 is row 0, column 7, and 255 is row 15, column
        // 15. The cell's accessible name and its tool tip are the same text, while the swatch
        // itself shows just the index.
        QAccessibleInterface *cell = table->tableInterface()->cellAt(s.index / 16, s.index % 16);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), s.text);
        QTableWidgetItem *item = grid->item(s.index / 16, s.index % 16);
        EXPECT_EQ(item->toolTip().toStdString(), s.text);
        EXPECT_EQ(item->text(), QString::number(s.index));
        EXPECT_EQ(item->background().color().rgb(), expectedColour(s.index));
    }
}

TEST(PicturePane, ExportsThePaletteInEachFormat)
{
    Pictures pictures;
    PaneWindow w;
    ASSERT_TRUE(w.show(pictures["sky"]));
    const struct {
        const char *filter;
        const char *typed; // as typed into the name box
        const char *file;  // as saved
    } cases[] = {
        {"GIMP palette (*.gpl)", "sky-gimp", "sky-gimp.gpl"},
        {"JASC palette (*.pal)", "sky-jasc", "sky-jasc.pal"},
        {"Adobe colour table (*.act)", "sky-adobe", "sky-adobe.act"},
        {"GIMP palette (*.gpl)", "named.act", "named.act"}, // the name's extension rules
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList offered;
        // The answer has to be set before exportPalette opens its dialog. It notes the filters on
        // offer, picks one and returns the typed name, which may lack an extension; the saved name
        // then gets the one of the chosen filter.
        FileChooser::answerNextWith([&](QFileDialog &dialog) {
            offered = dialog.nameFilters();
            dialog.selectNameFilter(QLatin1String(c.filter));
            return QString::fromStdString(pictures.dir.file(c.typed));
        });
        w.pane->exportPalette();
        EXPECT_EQ(offered, (QStringList{"GIMP palette (*.gpl)", "JASC palette (*.pal)", "Adobe colour table (*.act)"}));
        // Read straight away: the export must be finished when exportPalette returns, unlike the
        // PNG, which is waited for.
        const std::string saved = readFile(pictures.dir.file(c.file));
        EXPECT_EQ(w.pane->statusText(), QStringLiteral("Saved ") + QString::fromStdString(pictures.dir.file(c.file)));
        const std::string name(c.file);
        // The format is told from the saved name, not the filter, so "named.act" is checked as a
        // colour table although the GIMP filter was chosen.
        if (name.ends_with(".act")) {
            // 256 colours of 3 bytes and nothing after them. Colour 7 therefore starts at byte 7 *
            // 3 = 21.
            ASSERT_EQ(saved.size(), 768u);
            EXPECT_EQ(saved.substr(21, 3), std::string("\x07\xF8\x31", 3)) << "colour 7";
        } else if (name.ends_with(".gpl")) {
            EXPECT_TRUE(saved.starts_with("GIMP Palette\nName: sky\n"));
            // Numbers are padded to three columns. The leading newline ties the match to the start
            // of a line.
            EXPECT_NE(saved.find("\n  7 248  49\tIndex 7\n"), std::string::npos);
        } else {
            EXPECT_TRUE(saved.starts_with("JASC-PAL\r\n0100\r\n256\r\n0 255 0\r\n1 254 7\r\n"));
        }
    }
    // A picture without a palette has none to export.
    ASSERT_TRUE(w.show(pictures["photo"]));
    EXPECT_FALSE(w.pane->findChild<QWidget *>(QStringLiteral("ExportPaletteButton"))->isEnabled());
}

TEST(PicturePane, SavesAnIndexedPngThatKeepsThePalette)
{
    Pictures pictures;
    PaneWindow w;
    ASSERT_TRUE(w.show(pictures["sky"]));
    const struct {
        const char *filter;
        const char *file;
        bool indexed;
    } cases[] = {
        {"Indexed PNG (keeps the palette) (*.png)", "indexed.png", true},
        {"PNG pictures (*.png)", "plain.png", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QStringList offered;
        FileChooser::answerNextWith([&](QFileDialog &dialog) {
            offered = dialog.nameFilters();
            dialog.selectNameFilter(QLatin1String(c.filter));
            return QString::fromStdString(pictures.dir.file(c.file));
        });
        // The spy must exist before the save begins. Its wait() counts signals that arrive while
        // it waits, so the test relies on saved coming later from the event loop, not from within
        // saveAsPng.
        QSignalSpy saved(w.pane, &PicturePane::saved);
        w.pane->saveAsPng();
        ASSERT_TRUE(saved.wait(10000));
        EXPECT_EQ(offered, (QStringList{"PNG pictures (*.png)", "Indexed PNG (keeps the palette) (*.png)"}));
        EXPECT_EQ(saved.first().first().toString(), QStringLiteral("Saved ") + QString::fromStdString(pictures.dir.file(c.file)));
        const QImage back(QString::fromStdString(pictures.dir.file(c.file)));
        ASSERT_EQ(back.size(), QSize(4, 2));
        // Both files must show the same colours: pixel() looks an index up in the colour table, so
        // this works for either format.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(back.pixel(i % 4, i / 4), expectedColour(SkyIndices[std::size_t(i)]));
        if (c.indexed) {
            ASSERT_EQ(back.format(), QImage::Format_Indexed8);
            EXPECT_EQ(back.colorCount(), 256);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(back.pixelIndex(i % 4, i / 4), SkyIndices[std::size_t(i)]);
            EXPECT_EQ(back.color(200), expectedColour(200)) << "colours no pixel uses are kept too";
            // A second reader, ImageMagick's identify, confirms that the file itself is a palette
            // PNG and not just something Qt turns into one. The tool must be installed where the
            // test runs.
            const ToolRun identify = runTool(pictures.dir, std::string("identify -format '%[type]' ") + c.file);
            EXPECT_EQ(identify.status, 0) << identify.err;
            EXPECT_TRUE(identify.out.starts_with("Palette")) << identify.out;
        }
    }
    // A picture without a palette is offered plain PNG alone.
    ASSERT_TRUE(w.show(pictures["photo"]));
    QStringList offered;
    FileChooser::answerNextWith([&](QFileDialog &dialog) {
        // The list of filters is all this checks. It is filled in before saveAsPng returns, so
        // there is nothing to wait for.
        offered = dialog.nameFilters();
        return QString();
    });
    w.pane->saveAsPng();
    EXPECT_EQ(offered, QStringList{"PNG pictures (*.png)"});
}

// A texture claiming 2^31 pixels and a picture of 60000 x 60000: refused by
// their headers, at once, the event loop turning all along.
TEST(PicturePane, HugePicturesAreRefusedInBoundedTime)
{
    TempDir dir;
    // Width FF FF is 65535 and height 00 80 is 32768, low byte first. With 8 bytes before and 1056
    // after, the head is 1068 bytes, the part of a texture before its pixels.
    std::string head = std::string(8, '\0') + std::string("\xFF\xFF\x00\x80", 4) + std::string(1056, '\0');
    // The entry's size covers the pixels it claims, 2,147,451,948 bytes in all. It is thus not too
    // short, and the refusal has to come from the dimensions.
    rezwriter::writeSparseArchive(dir.file("huge.rez"), "huge", "DTX", head, 1068 + std::int64_t(65535) * 32768);
    const ArchivePtr huge = openArchive(dir.file("huge.rez")).archive;
    Pictures pictures;
    const struct {
        InspectedEntry entry;
        const char *problem;
    } cases[] = {
        {{huge, huge->tree().root().entries()[0], QStringLiteral("huge.DTX"), {}},
         "The picture is 65,535 x 32,768 pixels: too large to show (the limit is 33,554,432 pixels)."},
        {pictures["wide"], "The picture is 60,000 x 60,000 pixels: too large to show (the limit is 33,554,432 pixels)."},
    };
    PaneWindow w;
    for (const auto &c : cases) {
        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // restart() returns the milliseconds since the previous tick, so the largest value is the
        // longest time the event loop stood still. The ticker is declared after the variables it
        // captures and so is destroyed, with its connection, before them.
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        // Started before the ticker, so that the first tick has a valid time to measure from.
        sinceTick.start();
        ticker.start();
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(w.show(c.entry));
        EXPECT_LT(took.elapsed(), 3000);
        ticker.stop();
        EXPECT_EQ(w.pane->statusText().toStdString(), c.problem);
        EXPECT_TRUE(w.pane->picture().image.isNull());
        // A loaded machine may hold a tick back for tens of milliseconds.
        EXPECT_LT(longestStall, 250) << "ms without an event";
    }
}

TEST(PicturePane, AChangedArchiveIsToldInThePane)
{
    Pictures pictures;
    PaneWindow w;
    ASSERT_TRUE(w.show(pictures["sky"]));
    // The new file is written beside the old one and then renamed over it, so the path never names
    // a half-written archive. Four bytes are appended and the rest is unchanged: the entry's own
    // data is intact, and it is the change to the file that must be noticed.
    rezwriter::writeFile(pictures.path + ".new", readFile(pictures.path) + "more");
    std::filesystem::rename(pictures.path + ".new", pictures.path);
    // The same entry as before, through the archive opened before the change. The pane has to
    // check again rather than keep the picture it has.
    ASSERT_TRUE(w.show(pictures["sky"]));
    EXPECT_EQ(w.pane->statusText().toStdString(), ArchiveChangedText);
    EXPECT_TRUE(w.pane->picture().image.isNull());
}

TEST(PicturePane, EveryControlHasARoleAndAName)
{
    Pictures pictures;
    PaneWindow w;
    // An indexed picture is needed, since the palette grid is visible for those alone. The values
    // expected below are those of a fresh pane, so nothing may touch its controls first.
    ASSERT_TRUE(w.show(pictures["sky"]));
    std::map<QString, AccessibleControl> found; // by object name
    const std::vector<AccessibleControl> controls = reachableControls(w.pane);
    // The list starts with the pane itself, which is skipped, so it must not be empty.
    for (const AccessibleControl &control : std::vector(controls.begin() + 1, controls.end())) { // not the pane
        EXPECT_FALSE(control.name.isEmpty()) << control.path.toStdString();
        EXPECT_TRUE(control.parentLeadsBack) << control.path.toStdString();
        // A control may have no object behind it or no object name; it is still checked for its
        // accessible name above, but not looked up below. If two share an object name, emplace
        // keeps the first.
        if (control.object && !control.object->objectName().isEmpty())
            found.emplace(control.object->objectName(), control);
    }
    // A combo box is named by what it shows; its label stands beside it.
    const struct {
        const char *objectName;
        QAccessible::Role role;
        const char *name;
    } expected[] = {
        {"ZoomBox", QAccessible::ComboBox, "Fit"},
        {"TileBox", QAccessible::CheckBox, "Tile 3 x 3"},
        {"BackgroundBox", QAccessible::ComboBox, "Checks"},
        {"SavePngButton", QAccessible::Button, "Save as PNG..."},
        {"ExportPaletteButton", QAccessible::Button, "Export Palette..."},
        {"PictureView", QAccessible::StaticText, "Picture"},
        {"PaletteGrid", QAccessible::Table, "Palette"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.objectName);
        // ASSERT, because at() below would throw for a control that was not found.
        ASSERT_TRUE(found.contains(QLatin1String(e.objectName)));
        EXPECT_EQ(found.at(QLatin1String(e.objectName)).role, e.role);
        EXPECT_EQ(found.at(QLatin1String(e.objectName)).name.toStdString(), e.name);
    }
}
