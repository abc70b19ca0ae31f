#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class QMimeData;
class QWidget;

namespace quarn {

class ArchiveStack;

// The archives on show, in load order, and every way of changing them:
// the open dialog, the command line, a drop, the recent list, another
// archive put on top, one taken out. An open that reads every archive whole
// goes to the front of the recent list.
class ArchiveSession : public QObject {
    Q_OBJECT

public:
    // Its dialogs and message boxes show over `window`.
    explicit ArchiveSession(QWidget *window);
    ~ArchiveSession() override;

    // What an open did. A damaged archive is on show with what was read of
    // it, and `damage` says why the rest is not.
    struct Outcome {
        bool shown = false; // other archives are on show
        std::exception_ptr damage;
    };

    // Null before the first open.
    const std::shared_ptr<const ArchiveStack> &archives() const { return m_archives; }
    // The archives on show as they were named, and made absolute.
    const QStringList &paths() const { return m_paths; }
    QStringList absolutePaths() const;
    // Whether an open has read its archives whole at least once: what the
    // commands wait for.
    bool hasOpenedWhole() const { return m_openedWhole; }

    // The open dialog titled `title`, started at the archive opened last:
    // the path chosen, or nothing.
    QString ask(const QString &title);

    // Reads the archives at `paths` in load order and puts them on show.
    // A file that is not an archive is told in a message box and changes
    // nothing; so does one that cannot be read at all, but that throws
    // IoError.
    Outcome open(const QStringList &paths);
    // The same for the archives named on the command line: what stops the
    // open is also told on standard error, one line.
    Outcome openFromCommandLine(const QStringList &paths);
    // The archives on show with `path` on top of them.
    Outcome add(const QString &path);
    // The archives on show but the one at `index` of their order; nothing
    // for the last one left.
    Outcome remove(int index);
    // The archives on show read again, as they are on disk now (after a
    // game update, say), the directory shown kept where it still is.
    Outcome reload();
    // The archives of an entry of the recent list; one that is gone is
    // told and dropped from the list.
    Outcome openRecent(const QString &entry);

    // Local files dropped on a window: the archives to open, several in the
    // order of their names; nothing when any is not a local file.
    static QStringList droppedArchives(const QMimeData *data);

signals:
    // Other archives are on show (said before open() returns); with
    // `keepPlace`, some of those that were (Remove Archive), so that the
    // directory shown may stay.
    void changed(bool keepPlace);
    // A sentence for the status line.
    void told(const QString &text);

private:
    Outcome show(const QStringList &paths, bool keepPlace);
    // "quarnrip: SENTENCE" on standard error, for an open from the command line.
    void tellOnStandardError(const QString &sentence) const;

    QWidget *m_window;
    std::shared_ptr<const ArchiveStack> m_archives;
    QStringList m_paths;
    bool m_openedWhole = false;
    bool m_toStandardError = false; // while the command line's archives open
};

} // namespace quarn
