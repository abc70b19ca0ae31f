#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;
class QTemporaryDir;

namespace quarn {

// What the window remembers between runs, in
// $XDG_CONFIG_HOME/quarnrip/quarnrip.ini (~/.config when unset). A file
// that cannot be read, is damaged or cannot be written never stops the
// program: it starts with what it would without one, and standard error
// gets one line about it, once per run.
//
// The file is read and written only where it is a regular file reached
// without a link (or missing): a link, pipe, device or folder at its path is
// left alone, as a file too large for settings is, and never waited on.
// It is read once, whole, into a private copy that QSettings works on;
// saving writes that copy under a new name beside the file and renames it
// into place, so a crash leaves the old file or the new one, whole.
class Settings {
public:
    // The most recent archives kept.
    static constexpr int RecentCount = 10;

    Settings();
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    // Where the file is, from the environment as it is now.
    static QString fileName();

    // Empty when never stored.
    QByteArray bytes(const QString &key) const;
    void setBytes(const QString &key, const QByteArray &value);
    bool flag(const QString &key, bool fallback) const;
    void setFlag(const QString &key, bool value);

    // The archives opened last, the newest first; each entry an archive's
    // path or, for archives in load order, their paths (see recentEntry()).
    QStringList recentArchives() const;
    // The entry of `paths` in load order, and back; a path holding a
    // newline stays one path.
    static QString recentEntry(const QStringList &paths);
    static QStringList pathsOf(const QString &entry);
    // Entries of the same paths are one: the newest stays.
    void addRecentArchive(const QString &entry);
    void removeRecentArchive(const QString &entry);

    // Writes what was set; a failure is told on standard error.
    void save();

private:
    void warnOnce(const char *what) const;

    QString m_fileName;
    bool m_writable = true; // nothing stands at the name that saving must not replace
    std::unique_ptr<QTemporaryDir> m_copyFolder;
    std::unique_ptr<QSettings> m_settings; // over the private copy
};

} // namespace quarn
