#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace quarn {

// What the window remembers between runs, in
// $XDG_CONFIG_HOME/quarnrip/quarnrip.ini (~/.config when unset). A file
// that cannot be read, is damaged or cannot be written never stops the
// program: it starts with what it would without one, and standard error
// gets one line about it, once per run.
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
    // The entry of `paths` in load order, and back.
    static QString recentEntry(const QStringList &paths);
    static QStringList pathsOf(const QString &entry);
    void addRecentArchive(const QString &path);
    void removeRecentArchive(const QString &path);

    // Writes what was set; a failure is told on standard error.
    void save();

private:
    void warnOnce(const char *what) const;

    std::unique_ptr<QSettings> m_settings;
};

} // namespace quarn
