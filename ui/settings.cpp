#include "ui/settings.h"

#include "platform/folder.h"
#include "platform/ioerror.h"
#include "platform/paths.h"
#include "platform/terminaltext.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quarn {

namespace {

const QString RecentKey = QStringLiteral("recentArchives");

// Far more than the window ever writes (ten archives' paths, a few window
// states): a larger file is no settings file of ours.
constexpr off_t MostBytes = 1 << 20;

// What keeps the settings file from being read.
enum class Refusal { None, Missing, Link, NotAFile, TooLarge, Unreadable };

// The bytes of the settings file at `path`, when it is a regular file that
// no link leads to. A pipe is never opened (nothing waits on a writer), a
// device neither; what is opened is confirmed to be what was looked at.
Refusal readSettingsFile(const QString &path, QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat looked {};
    if (::lstat(name.constData(), &looked) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Refusal::Missing : Refusal::Unreadable;
    if (S_ISLNK(looked.st_mode))
        return Refusal::Link;
    if (!S_ISREG(looked.st_mode))
        return Refusal::NotAFile;
    if (looked.st_size > MostBytes)
        return Refusal::TooLarge;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? Refusal::Link : Refusal::Unreadable;
    struct stat opened {};
    Refusal refusal = Refusal::None;
    if (::fstat(fd, &opened) != 0)
        refusal = Refusal::Unreadable;
    else if (!S_ISREG(opened.st_mode) || opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino)
        refusal = Refusal::NotAFile;
    bytes.resize(MostBytes + 1);
    qsizetype got = 0;
    while (refusal == Refusal::None && got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refusal = Refusal::Unreadable;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (refusal == Refusal::None && got > MostBytes)
        refusal = Refusal::TooLarge; // it grew since it was looked at
    bytes.resize(refusal == Refusal::None ? got : 0);
    return refusal;
}

} // namespace

Settings::Settings()
    : m_fileName(fileName())
    , m_copyFolder(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quarnrip-settings-XXXXXX")))
{
    // Without a temporary folder to be had, beside the file itself.
    if (!m_copyFolder->isValid())
        m_copyFolder = std::make_unique<QTemporaryDir>(QFileInfo(m_fileName).absolutePath()
                                                       + QStringLiteral("/.quarnrip-settings-XXXXXX"));
    QByteArray bytes;
    const Refusal refusal = readSettingsFile(m_fileName, bytes);
    switch (refusal) {
    case Refusal::None:
    case Refusal::Missing: break;
    case Refusal::Link: warnOnce("is a symbolic link, which is left alone"); break;
    case Refusal::NotAFile: warnOnce("is not a regular file, and is left alone"); break;
    case Refusal::TooLarge: warnOnce("is too large to be settings, and is left alone"); break;
    case Refusal::Unreadable: warnOnce("cannot be read"); break;
    }
    // Saving would replace what stands at the name, which is the user's.
    m_writable = refusal == Refusal::None || refusal == Refusal::Missing;

    // QSettings reads and writes the private copy, never the file itself.
    QString copy;
    if (m_copyFolder->isValid()) {
        copy = m_copyFolder->filePath(QStringLiteral("quarnrip.ini"));
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
            copy.clear();
            m_writable = false;
        }
    }
    if (copy.isEmpty()) {
        warnOnce("cannot be copied to a temporary folder");
        m_writable = false;
        m_settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat); // in memory alone
        return;
    }
    m_settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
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
    QList<QStringList> seen;
    for (const QString &entry : m_settings->value(RecentKey).toStringList()) {
        const QStringList paths = pathsOf(entry);
        if (recent.size() < RecentCount && QDir::isAbsolutePath(paths.value(0)) && !seen.contains(paths)) {
            recent << entry;
            seen << paths;
        }
    }
    return recent;
}

QString Settings::recentEntry(const QStringList &paths)
{
    // Each path ends with a NUL, the one character no path can hold, so
    // that a path holding a newline stays whole.
    QString entry;
    for (const QString &path : paths)
        entry += path + QChar(0);
    return entry;
}

QStringList Settings::pathsOf(const QString &entry)
{
    if (entry.contains(QChar(0))) {
        QStringList paths = entry.split(QChar(0));
        if (paths.size() > 1 && paths.constLast().isEmpty())
            paths.removeLast();
        return paths;
    }
    // Earlier versions parted the paths of a stack by newlines.
    return entry.split(QLatin1Char('\n'));
}

void Settings::addRecentArchive(const QString &entry)
{
    QStringList recent = recentArchives();
    const QStringList paths = pathsOf(entry);
    recent.removeIf([&](const QString &each) { return pathsOf(each) == paths; });
    recent.prepend(entry);
    m_settings->setValue(RecentKey, recent.mid(0, RecentCount));
}

void Settings::removeRecentArchive(const QString &entry)
{
    QStringList recent = recentArchives();
    const QStringList paths = pathsOf(entry);
    recent.removeIf([&](const QString &each) { return pathsOf(each) == paths; });
    m_settings->setValue(RecentKey, recent);
}

void Settings::save()
{
    if (!m_writable)
        return; // told when it was read
    m_settings->sync();
    QFile copy(m_settings->fileName());
    if (m_settings->status() != QSettings::NoError || !copy.open(QIODevice::ReadOnly)) {
        warnOnce("cannot be written");
        return;
    }
    const QByteArray bytes = copy.readAll();
    const std::string path = QFile::encodeName(m_fileName).toStdString();
    try {
        const Folder folder = Folder::openCreating(folderOf(path));
        // Whatever came to stand at the name since it was read is not ours
        // to replace: a link, a pipe, a folder.
        struct stat there {};
        const std::string name = fileNameOf(path);
        if (::fstatat(folder.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode)) {
            warnOnce("is not a regular file, and is left alone");
            return;
        }
        SaveFile file(folder, name);
        file.file().write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // The mode the user gave the file stays (it names the archives opened).
        if (there.st_mode != 0)
            ::fchmod(file.file().fd(), there.st_mode & 07777);
        file.commit();
    } catch (const IoError &) {
        warnOnce("cannot be written");
    }
}

void Settings::warnOnce(const char *what) const
{
    // One line for each file and trouble, however often it is looked at.
    static QSet<QString> warned;
    const QString key = m_fileName + QLatin1Char('\n') + QLatin1String(what);
    if (warned.contains(key))
        return;
    warned.insert(key);
    std::fprintf(stderr, "quarnrip: the settings file %s %s; going on without it\n",
                 terminalText(QFile::encodeName(m_fileName).toStdString()).c_str(), what);
}

} // namespace quarn
