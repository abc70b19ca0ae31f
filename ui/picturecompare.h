#pragma once

#include "compare/picturediff.h"

#include <QImage>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;

namespace quarn {

// Two versions' textures side by side at one zoom (Fit or 1x to 8x, whole
// steps, each pixel a square), the pixels that differ marked while Mark
// Changes is on and counted, the palette colours that changed listed.
class PictureCompare : public QWidget {
    Q_OBJECT

public:
    explicit PictureCompare(QWidget *parent = nullptr);

    void show(const RgbImage &before, const RgbImage &after, const PictureDiff &diff);
    void clear();

    // "3 of 64 pixels differ", or the two sizes.
    QString summary() const;
    QListWidget *palette() const { return m_palette; }
    QCheckBox *markChanges() const { return m_mark; }
    QComboBox *zoom() const { return m_zoom; }
    // The whole step the pictures are shown at.
    int scale() const;
    // The new version as it is shown, marks and all.
    QImage shownAfter() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPictures();

    QComboBox *m_zoom;
    QCheckBox *m_mark;
    QLabel *m_summary;
    QScrollArea *m_beforeArea;
    QScrollArea *m_afterArea;
    QLabel *m_beforeLabel;
    QLabel *m_afterLabel;
    QListWidget *m_palette;
    QImage m_beforeImage;
    QImage m_afterImage;
    std::vector<std::uint8_t> m_changed;
};

} // namespace quarn
