#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class QAction;
class QActionGroup;
class QWidget;

namespace quarn {

class ArchiveStack;

// Where rips go: beside the base archive (the usual rule, and the default)
// or into a folder the user chose once and the program remembers. The
// choice is offered as three menu items: "Rip Beside the Archive", "Rip
// Into FOLDER" (once a folder has been chosen) and "Choose Rip Folder...".
// A rip whose folder cannot be written asks for another one rather than
// failing file by file.
class RipDestination : public QObject {
    Q_OBJECT

public:
    explicit RipDestination(QWidget *window);

    QAction *besideArchiveAction() const { return m_beside; }
    QAction *chosenFolderAction() const { return m_chosen; }
    QAction *chooseFolderAction() const { return m_choose; }

    // The folder chosen, in the system's encoding; empty while rips go
    // beside the archive.
    std::string chosenFolder() const;

    // The base folder of a rip of `archives`: the chosen folder, or the
    // base archive's own. Where that folder is not there or cannot be
    // written, asks for one instead. Nothing when the user declined.
    // Throws IoError (FileChanged) for an archive changed on disk.
    std::optional<std::string> folderFor(const ArchiveStack &archives);
    // The same where a single file is ripped: the empty string stands for
    // the base archive's own folder, as the rip of one file plans it.
    std::optional<std::string> entryFolderFor(const ArchiveStack &archives);
    // "Rip To...": asks for the folder of this one rip, starting in the
    // folder it would go to otherwise. Nothing when the user declined.
    std::optional<std::string> askFolder(const ArchiveStack &archives);

    // Whether the program could make and write files in `folder`.
    static bool isWritable(const std::string &folder);

private:
    // A folder dialog titled `title`, starting in `start`.
    std::optional<std::string> ask(const QString &title, const std::string &start);
    void setChosen(const QString &folder);
    void restore();

    QWidget *m_window;
    QActionGroup *m_group;
    QAction *m_beside;
    QAction *m_chosen;
    QAction *m_choose;
    QString m_folder; // the folder chosen last, even while rips go beside the archive
};

} // namespace quarn
