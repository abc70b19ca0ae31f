#pragma once

#include "preview/dtxdecoder.h"

#include <QWidget>

#include <memory>
#include <string>

namespace quarn {

struct EntryRecord;

// The texture preview: a small tool window that stays above the main window
// and shows the picture last decoded, on black.
class TInfoWin : public QWidget {
    Q_OBJECT

public:
    explicit TInfoWin(QWidget *owner);
    ~TInfoWin() override;

    Picture &picture() { return *m_picture; }
    const Picture &picture() const { return *m_picture; }

    // Sets the client area's width, then its height; the frame keeps its size.
    void setClientSize(int width, int height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void FormPaint();

    std::unique_ptr<Picture> m_picture;
};

// Hides the window, and for a file entry whose tag is a run of "DTX "
// reopens the archive at the entry's data; only "DTX" itself is decoded.
// Then names, places and shows the window with its right edge at x and its
// top at y, fitted to the screen, and gives the focus back to `list`.
void ShowPreview(TInfoWin &window, const EntryRecord &entry, int x, int y, const std::string &archivePath,
                 QWidget *list);

} // namespace quarn
