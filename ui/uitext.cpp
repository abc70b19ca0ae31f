#include "ui/uitext.h"

#include "archive/entryrecord.h"
#include "platform/codepage.h"

#include <QFile>
#include <QKeyEvent>

namespace quarn {

QString entryCaption(const EntryRecord &entry)
{
    std::string caption(entry.name.view());
    if (!entry.typeTag.empty()) {
        caption += '.';
        caption += entry.typeTag.view();
    }
    return QString::fromStdString(cp1252ToUtf8(caption));
}

QString fromLocalPath(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString megabytes(std::int64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

bool opensContextMenu(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

} // namespace quarn
