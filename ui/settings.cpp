/*
 * Keeps byte values, flags and the list of recent archives in an INI file through one QSettings
 * object. Setters change that object's values; save() syncs them to disk and checks the outcome.
 * Trouble on loading or saving goes to warnOnce(), and the object keeps answering from what it
 * holds.
 */
#include "ui/settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdio>
#include <utility>

namespace quarn {

namespace {

const QString RecentKey = QStringLiteral("recentArchives");

} // namespace

Settings::Settings()
    : m_settings(std::make_unique<QSettings>(fileName(), QSettings::IniFormat))
{
    // A missing file is no error to QSettings, so a first run stays silent.
    if (m_settings->status() == QSettings::FormatError)
        warnOnce("is damaged");
    else if (m_settings->status() != QSettings::NoError)
        warnOnce("cannot be read");
}

Settings::~Settings() = default;

QString Settings::fileName()
{
    // Read afresh each time: QSettings keeps the folder it found first for
    // the rest of the run.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path would change meaning with the working directory, so it counts as unset.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/quarnrip/quarnrip.ini");
}

QByteArray Settings::bytes(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    return value.canConvert<QByteArray>() ? value.toByteArray() : QByteArray();
}

void Settings::setBytes(const QString &key, const QByteArray &value)
{
    m_settings->setValue(key, value);
}

bool Settings::flag(const QString &key, bool fallback) const
{
    const QVariant value = m_settings->value(key);
    // Only a key never stored gets the fallback: a stored false stays false even when the fallback
    // is true.
    return value.isValid() ? value.toBool() : fallback;
}

void Settings::setFlag(const QString &key, bool value)
{
    m_settings->setValue(key, value);
}

QStringList Settings::recentArchives() const
{
    QStringList recent;
    // An entry of several joined paths passes the absolute-path check by its first path.
    for (const QString &path : m_settings->value(RecentKey).toStringList())
        if (QDir::isAbsolutePath(path) && !recent.contains(path) && recent.size() < RecentCount)
            recent << path;
    return recent;
}

QString Settings::recentEntry(const QStringList &paths)
{
    return paths.join(QLatin1Char('\n'));
}

QStringList Settings::pathsOf(const QString &entry)
{
    return entry.split(QLatin1Char('\n'));
}

void Settings::addRecentArchive(const QString &path)
{
    QStringList recent = recentArchives();
    // Taken out first, a path already listed moves to the front instead of appearing twice; an
    // eleventh entry pushes out the oldest.
    recent.removeAll(path);
    recent.prepend(path);
    m_settings->setValue(RecentKey, recent.mid(0, RecentCount));
}

void Settings::removeRecentArchive(const QString &path)
{
    QStringList recent = recentArchives();
    recent.removeAll(path);
    m_settings->setValue(RecentKey, recent);
}

void Settings::save()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        warnOnce("cannot be written");
}

void Settings::warnOnce(const char *what) const
{
    static bool warned = false;
    // The flag is static, so one warning silences those of every Settings object.
    if (std::exchange(warned, true))
        return;
    std::fprintf(stderr, "quarnrip: the settings file %s %s; going on without it\n",
                 QFile::encodeName(fileName()).constData(), what);
}

} // namespace quarn
