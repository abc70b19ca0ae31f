#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class QWidget;

namespace quarn {

class ArchiveStack;

// Choosing archives and reading them, for the main window.
class ArchiveOpener {
public:
    // The open dialog titled `title` over `parent`, started at the archive
    // opened last: the path chosen, or nothing.
    static QString ask(QWidget *parent, const QString &title);

    struct Opened {
        std::shared_ptr<const ArchiveStack> archives; // null: nothing to show
        std::exception_ptr damage; // the first archive's that was not read whole
    };
    // Reads the archives at `paths` in load order, behind the busy cursor.
    // A file that is not an archive is told in a message box over `parent`
    // and nothing is opened; what could be read of a damaged archive is
    // kept, its failure returned. Throws IoError where a file cannot be read.
    static Opened open(const QStringList &paths, QWidget *parent);
};

} // namespace quarn
