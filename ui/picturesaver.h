#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <string>

class QWidget;

namespace quarn {

class OpenArchive;
struct EntryRecord;

// Save Picture as PNG: asks where, in a file dialog over `window`, then
// writes the picture on a thread of its own, so that the window never waits
// on a large texture. A finished save is told in saved(); a failed one in
// the error report.
class PictureSaver : public QObject {
    Q_OBJECT

public:
    explicit PictureSaver(QWidget *window);
    // Waits for the saves still being written.
    ~PictureSaver() override;

    // Asks where to save the DTX texture `entry` of `archive` as a PNG
    // picture, proposing its name in `folder` (where a rip of it would go),
    // and saves it there at its full size.
    // The dialog shows in front of `asker` (the preview window, say), or of
    // the window when none is given.
    void save(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, const std::string &folder,
              QWidget *asker = nullptr);

signals:
    // "Saved PATH": for the status line.
    void saved(const QString &statusText);

private:
    QWidget *m_window;
};

} // namespace quarn
