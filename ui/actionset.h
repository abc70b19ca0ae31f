#pragma once

#include "ui/keyswindow.h"

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace quarn {

class DirectoryNode;
class RecentMenu;
class SoundMenuItems;

// Every command of the main window, made once: the actions, the tree's and
// the list's context menus (Qt keeps the accessible items of a menu's
// actions, which would lose their parent with a menu made afresh for each
// showing), the Remove Archive menu and the recent archives of the open
// button. Whoever owns the window connects the actions; update() sets what
// is enabled, from the window's state as `state` tells it.
class ActionSet : public QObject {
    Q_OBJECT

public:
    struct State {
        bool opened = false;    // an archive was opened whole at least once
        bool hasArchives = false;
        bool stacked = false;   // more than one archive on show
        bool ripping = false;
        bool rowSelected = false;
        bool textureSelected = false;
    };

    ActionSet(QWidget *window, std::function<State()> state);

    QAction *ripDirectory;
    QAction *ripDirectoryTo; // the same into a folder asked for
    QAction *ripArchive;
    QAction *ripArchiveTo;
    QAction *ripEntry;
    QAction *savePicture; // of the list's selected row
    QAction *savePreview; // of the texture the preview window shows
    QAction *find;          // Ctrl+F, the whole archive
    QAction *findInDirectory; // the directory a tree menu was opened on
    QAction *compareWith; // an older archive against the one on show, in the Find window
    QAction *addArchive;
    QMenu *removeArchive; // one item for each archive on show, as it shows
    QAction *reload;      // F5: the archives on show read again
    QAction *keys;        // F1: the Keys and Commands window
    QAction *open;
    QAction *quit;
    RecentMenu *recent;
    SoundMenuItems *soundItems; // of the list's menu

    // Sets every action's enabled state from the window's.
    void update();

    // The directory the tree's menu is open on; null when it is not open.
    const DirectoryNode *menuNode() const { return m_menuNode; }
    // The tree's menu at `globalPos`, on the directory `under` (or none):
    // before anything is open, it offers the recent archives too.
    void execTreeMenu(const QPoint &globalPos, const DirectoryNode *under);
    // The list's menu at `globalPos`, with Play where the selected row is a
    // sound and Stop while one plays.
    void execListMenu(const QPoint &globalPos, bool canPlay, bool canStop);

    // Every command of the main window, its menus and its keys, for the
    // Keys and Commands window.
    QList<KeysWindow::Command> commands() const;
    // Puts `action` in the list's menu, after what is there.
    void addToListMenu(QAction *action);
    // The items of Remove Archive, one for each of `paths`.
    void listRemovable(const QStringList &paths);

signals:
    void removeRequested(int index);

private:
    std::function<State()> m_state;
    QMenu *m_treeMenu;
    QMenu *m_listMenu;
    const DirectoryNode *m_menuNode = nullptr;
};

} // namespace quarn
