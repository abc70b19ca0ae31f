/*
 * Turns archive names, paths, failures, counts and sizes into text for showing, and recognises the
 * context menu keys. The functions keep no state; numbers and sizes are written as the default
 * locale has them.
 */
#include "ui/uitext.h"

#include "archive/entryrecord.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"

#include <QFile>
#include <QKeyEvent>
#include <QLocale>

#include <cstring>

namespace quarn {

QString entryCaption(const EntryRecord &entry)
{
    std::string caption(entry.name.view());
    if (!entry.typeTag.empty()) {
        caption += '.';
        caption += entry.typeTag.view();
    }
    // Converted once joined, as fromStdString() expects UTF-8: the single byte E9 for é becomes C3
    // A9.
    return QString::fromStdString(cp1252ToUtf8(caption));
}

QString failureText(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the type inside is reached; `failure` must not be null, for which this
        // is undefined.
        std::rethrow_exception(failure);
    } catch (const IoError &error) {
        if (error.systemError() != 0)
            return QString::fromLocal8Bit(std::strerror(error.systemError()));
        return QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString fromLocalPath(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString stackCaption(const QStringList &paths)
{
    if (paths.size() < 2)
        return paths.value(0);
    // Both arguments go in at one pass, so a path that itself contains %2 stays as it is.
    return QStringLiteral("%1 (+%2 below)").arg(paths.constLast(), groupedNumber(paths.size() - 1));
}

QString groupedNumber(std::int64_t number)
{
    return QLocale().toString(static_cast<qlonglong>(number));
}

QString counted(std::int64_t number, const char *one, const char *many)
{
    return groupedNumber(number) + QLatin1Char(' ') + QLatin1String(number == 1 ? one : many);
}

QString sizeText(std::int64_t bytes)
{
    if (bytes < 1024)
        return counted(bytes, "byte", "bytes");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString plainToolTip(const QString &text)
{
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool opensContextMenu(const QKeyEvent *key)
{
    // Shift must be the sole modifier with F10, while the menu key counts with any.
    return key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

} // namespace quarn
