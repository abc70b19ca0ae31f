#pragma once

#include "ui/inspectedentry.h"
#include "ui/pictureloader.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace quarn {

class BackgroundJob;
class PaletteGrid;
class PictureView;

// The inspector's picture: an entry read as a texture or a picture (DTX,
// PCX, PNG, BMP, JPEG, GIF, TGA) on a
// worker thread, zoomed by whole steps (Fit, 1x to 16x: the Zoom box,
// Ctrl and the wheel, Ctrl++ and Ctrl+-), once or tiled 3 x 3, on checks,
// black or white; the pixel under the pointer in a status line of its own;
// the palette of an indexed picture as a grid, exported as a palette file;
// the picture saved as PNG, indexed or not. Failures are told in the pane,
// as a sentence.
class PicturePane : public QWidget {
    Q_OBJECT

public:
    explicit PicturePane(QWidget *parent = nullptr);
    // Waits for the saves still being written.
    ~PicturePane() override;

    // Reads and shows `entry`'s picture; what was shown goes at once.
    void showEntry(const InspectedEntry &entry);
    void clear();

    // Whether a picture is still being read.
    bool isLoading() const;
    const LoadedPicture &picture() const { return m_picture; }
    PictureView *view() const { return m_view; }
    // The pane's status line: the pixel under the pointer, a save's end, or
    // why there is no picture.
    QString statusText() const;

    void zoomIn();
    void zoomOut();
    void saveAsPng();
    void exportPalette();

signals:
    // A picture has been read, or found unreadable.
    void loaded();
    // A save has ended, with the status line's text.
    void saved(const QString &statusText);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void show(LoadedPicture picture);
    void setZoom(int zoom);
    void tellPixel(QPoint pixel);
    void setStatus(const QString &text);
    void updateControls();
    // Where a file made from the picture is proposed: the archive's folder.
    QString proposedPath(const QString &suffix) const;

    InspectedEntry m_entry;
    LoadedPicture m_picture;
    BackgroundJob *m_loader;
    QComboBox *m_zoom;
    QCheckBox *m_tiled;
    QComboBox *m_background;
    QPushButton *m_savePng;
    QPushButton *m_exportPalette;
    QScrollArea *m_scroll;
    PictureView *m_view;
    PaletteGrid *m_palette;
    QLabel *m_status;
};

} // namespace quarn
