/*
 * Settles which folder a rip writes into. The state is m_folder plus which of two mutually
 * exclusive actions is checked, loaded from the settings at construction and saved when the user
 * picks an item. Each request from a rip starts from chosenFolder(), where empty means the base
 * archive's own folder. An unwritable folder leads to ask(), which gives back only a folder that
 * passed isWritable(), or nothing when the user declines. Such a substitute serves that request
 * alone and leaves the remembered choice as it was.
 */
#include "ui/ripdestination.h"

#include "archive/archivestack.h"
#include "platform/paths.h"
#include "ui/filechooser.h"
#include "ui/settings.h"
#include "ui/uitext.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {

const QString FolderKey = QStringLiteral("rip/folder");
const QString BesideKey = QStringLiteral("rip/besideArchive");

QString besideText(const ArchiveStack &archives)
{
    // Throws for an archive changed on disk, before its path is used.
    archives.checkUnchanged();
    return fromLocalPath(splitExistingFile(archives.base().path()).folder);
}

} // namespace

RipDestination::RipDestination(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_group(new QActionGroup(this))
    , m_beside(new QAction(QStringLiteral("Rip Beside the Archive"), this))
    , m_chosen(new QAction(this))
    , m_choose(new QAction(QStringLiteral("Choose Rip Folder..."), this))
{
    m_beside->setObjectName(QStringLiteral("RipBesideArchiveAction"));
    m_beside->setToolTip(QStringLiteral("Rips go into the folder that holds the archive"));
    m_chosen->setObjectName(QStringLiteral("RipIntoChosenFolderAction"));
    m_choose->setObjectName(QStringLiteral("ChooseRipFolderAction"));
    m_choose->setToolTip(QStringLiteral("Choose a folder every rip goes into"));
    m_beside->setCheckable(true);
    m_chosen->setCheckable(true);
    m_group->addAction(m_beside);
    m_group->addAction(m_chosen);
    m_group->setExclusive(true);
    restore();

    // Folder and flag are saved together, so a return to ripping beside the archive keeps the
    // chosen folder on offer for the next start.
    const auto store = [this] {
        Settings settings;
        settings.setBytes(FolderKey, QFile::encodeName(m_folder));
        settings.setFlag(BesideKey, m_beside->isChecked());
        settings.save();
    };
    // `triggered` comes from the user's choice and not from setChecked(), so restoring the state
    // does not write the settings back.
    connect(m_beside, &QAction::triggered, this, store);
    connect(m_chosen, &QAction::triggered, this, store);
    connect(m_choose, &QAction::triggered, this, [this, store] {
        const std::string start = m_folder.isEmpty() ? QDir::homePath().toStdString()
                                                     : QFile::encodeName(m_folder).toStdString();
        if (const auto folder = ask(QStringLiteral("Choose Rip Folder"), start)) {
            setChosen(fromLocalPath(*folder));
            store();
        }
    });
}

void RipDestination::restore()
{
    Settings settings;
    const QString folder = QFile::decodeName(settings.bytes(FolderKey));
    const bool beside = settings.flag(BesideKey, true);
    // A relative path would depend on the directory the program was started in, so it counts as no
    // folder at all.
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) {
        setChosen(folder);
        // Must follow setChosen(), which checks m_chosen. A stored true moves the check back to
        // m_beside through the exclusive group; a stored false finds m_beside already unchecked
        // and changes nothing.
        m_beside->setChecked(beside);
    } else {
        m_chosen->setVisible(false);
        m_beside->setChecked(true);
    }
}

void RipDestination::setChosen(const QString &folder)
{
    m_folder = folder;
    // A path is never a mnemonic.
    m_chosen->setText(QStringLiteral("Rip Into ") + QString(folder).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_chosen->setToolTip(plainToolTip(QStringLiteral("Rips go into %1").arg(folder)));
    m_chosen->setVisible(true);
    m_chosen->setChecked(true);
}

std::string RipDestination::chosenFolder() const
{
    return m_chosen->isChecked() ? QFile::encodeName(m_folder).toStdString() : std::string();
}

bool RipDestination::isWritable(const std::string &folder)
{
    // Making a file in a directory takes both write and search permission, hence W_OK with X_OK. A
    // missing path or a plain file gives false as well.
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> RipDestination::folderFor(const ArchiveStack &archives)
{
    // Worked out even when a chosen folder will be used, because the call also refuses an archive
    // changed on disk.
    const QString beside = besideText(archives);
    const std::string chosen = chosenFolder();
    const std::string folder = chosen.empty() ? QFile::encodeName(beside).toStdString() : chosen;
    if (isWritable(folder))
        return folder;
    return ask(QStringLiteral("%1 cannot be written: Rip To").arg(fromLocalPath(folder)), folder);
}

std::optional<std::string> RipDestination::entryFolderFor(const ArchiveStack &archives)
{
    const std::string chosen = chosenFolder();
    const std::string folder = chosen.empty() ? QFile::encodeName(besideText(archives)).toStdString() : chosen;
    // The test is on the real folder, but the result is `chosen`: an empty string here is an
    // answer, unlike nullopt, which means the user declined.
    if (isWritable(folder))
        return chosen; // empty: the usual rule, beside the archive
    return ask(QStringLiteral("%1 cannot be written: Rip To").arg(fromLocalPath(folder)), folder);
}

std::optional<std::string> RipDestination::askFolder(const ArchiveStack &archives)
{
    const std::string chosen = chosenFolder();
    return ask(QStringLiteral("Rip To"), chosen.empty() ? QFile::encodeName(besideText(archives)).toStdString() : chosen);
}

std::optional<std::string> RipDestination::ask(const QString &title, const std::string &start)
{
    // In front of the window the rip was asked from: the Find window's, say.
    QWidget *asker = QApplication::activeWindow();
    QFileDialog dialog(asker ? asker : m_window, title);
    dialog.setObjectName(QStringLiteral("RipFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Rip Here"));
    QDir existing(fromLocalPath(start));
    while (!existing.exists() && existing.cdUp()) {
    }
    dialog.setDirectory(existing);
    // Ends only with a writable folder or a cancel. A refused choice reopens the same dialog in
    // that folder, with the reason in its title.
    for (;;) {
        const QString chosen = FileChooser::choose(dialog);
        if (chosen.isEmpty())
            return std::nullopt;
        const std::string folder = QFile::encodeName(QDir(chosen).absolutePath()).toStdString();
        if (isWritable(folder))
            return folder;
        dialog.setWindowTitle(QStringLiteral("%1 cannot be written: Rip To").arg(chosen));
        dialog.setDirectory(chosen);
    }
}

} // namespace quarn
