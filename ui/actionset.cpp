/*
 * Creates the window's actions and the menus that show them, and decides when they can be used.
 * The tree's menu and the recent menu share some of the same QAction objects, so enabling one in
 * update() shows in both. The window's condition comes from the m_state callback, asked afresh
 * rather than stored. execTreeMenu() and execListMenu() refresh the actions before they open a
 * menu, and commands() reads the menus to list keys and commands.
 */
#include "ui/actionset.h"

#include "ui/icons.h"
#include "ui/recentmenu.h"
#include "ui/soundmenuitems.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <utility>

namespace quarn {

namespace {

QAction *namedAction(QObject *parent, const char *name, const QString &text)
{
    auto *action = new QAction(text, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

ActionSet::ActionSet(QWidget *window, std::function<State()> state)
    : QObject(window)
    , m_state(std::move(state))
{
    ripDirectory = namedAction(this, "RipDirectoryAction", QStringLiteral("Rip Directory"));
    ripDirectoryTo = namedAction(this, "RipDirectoryToAction", QStringLiteral("Rip Directory To..."));
    ripArchive = namedAction(this, "RipArchiveAction", QStringLiteral("Rip Whole Archive"));
    ripArchiveTo = namedAction(this, "RipArchiveToAction", QStringLiteral("Rip Whole Archive To..."));
    ripEntry = namedAction(this, "RipEntryAction", QStringLiteral("Rip It!"));
    ripEntry->setIcon(icon(Icon::Rip));
    // The list takes Ctrl+R on its release; the key shows in the menu, and
    // works there while the menu is open.
    ripEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The action is not added to the window, so with this context the key does not compete with
    // the list's own handling.
    ripEntry->setShortcutContext(Qt::WidgetShortcut);
    savePicture = namedAction(this, "SavePictureAction", QStringLiteral("Save Picture as PNG..."));
    // Unlike savePicture, whose text it shares, this one is not placed in a menu here and not
    // touched by update(); the object names tell the two apart.
    savePreview = namedAction(this, "SavePreviewAction", QStringLiteral("Save Picture as PNG..."));
    // Ctrl+F where the tree or the list has the focus: the views take it.
    find = namedAction(this, "FindInArchiveAction", QStringLiteral("Find in Archive..."));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetShortcut);
    findInDirectory = namedAction(this, "FindInDirectoryAction", QStringLiteral("Find in This Directory..."));
    compareWith = namedAction(this, "CompareWithAction", QStringLiteral("Compare With..."));
    addArchive = namedAction(this, "AddArchiveAction", QStringLiteral("Add Archive..."));
    // A submenu rather than a plain action, so its menuAction() is what goes into other menus and
    // gets enabled. listRemovable() fills it.
    removeArchive = new QMenu(QStringLiteral("Remove Archive"), window);
    removeArchive->setObjectName(QStringLiteral("RemoveArchiveMenu"));
    removeArchive->menuAction()->setObjectName(QStringLiteral("RemoveArchiveAction"));
    reload = namedAction(this, "ReloadAction", QStringLiteral("Reload"));
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    reload->setShortcutContext(Qt::WindowShortcut);
    // A shortcut needs a widget that the action was added to; having a parent is not enough.
    // Through the window, F5 works without a menu open.
    window->addAction(reload);
    keys = namedAction(this, "KeysAndCommandsAction", QStringLiteral("Keys and Commands"));
    keys->setShortcut(QKeySequence(Qt::Key_F1));
    keys->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(keys);
    open = namedAction(this, "OpenAction", QStringLiteral("Open..."));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Application context lets the key work from the program's other windows too, unlike F5, which
    // is bound to this window.
    open->setShortcutContext(Qt::ApplicationShortcut);
    quit = namedAction(this, "QuitAction", QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(open);
    window->addAction(quit);

    m_treeMenu = new QMenu(window);
    m_treeMenu->setObjectName(QStringLiteral("TreeMenu"));
    m_treeMenu->addActions({ripDirectory, ripDirectoryTo, ripArchive, ripArchiveTo});
    m_treeMenu->addSeparator();
    m_treeMenu->addActions({find, findInDirectory, compareWith});
    m_treeMenu->addSeparator();
    m_treeMenu->addActions({addArchive, removeArchive->menuAction(), reload});
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(keys);
    m_listMenu = new QMenu(window);
    m_listMenu->setObjectName(QStringLiteral("ListMenu"));
    m_listMenu->addActions({ripEntry, savePicture});
    soundItems = new SoundMenuItems(this);

    // Holding the open button down, or right-clicking it, offers the
    // archives opened last, after what can be done to those on show.
    recent = new RecentMenu([this] { return !m_state().ripping; }, window);
    // These actions are shared with the tree's menu and must exist by now, so the recent menu is
    // set up last.
    recent->setLeadingActions({addArchive, removeArchive->menuAction(), reload, compareWith});
}

void ActionSet::update()
{
    // One snapshot serves the whole pass, so the actions cannot end up enabled by differing
    // states.
    const State state = m_state();
    const bool canRip = state.opened && !state.ripping;
    // The directory commands need the node that the tree's menu was opened on. execTreeMenu()
    // clears it afterwards, so a later update() disables them.
    ripDirectory->setEnabled(canRip && m_menuNode);
    ripDirectoryTo->setEnabled(ripDirectory->isEnabled());
    ripArchive->setEnabled(canRip);
    ripArchiveTo->setEnabled(canRip);
    ripEntry->setEnabled(canRip && state.rowSelected);
    // Asks for state.opened, not canRip: a picture may be saved while a rip runs.
    savePicture->setEnabled(state.opened && state.rowSelected && state.textureSelected);
    find->setEnabled(state.opened);
    findInDirectory->setEnabled(state.opened && m_menuNode);
    // A comparison reads one archive against another: not a stack.
    compareWith->setEnabled(state.opened && state.hasArchives && !state.stacked);
    // Once there is something to add to; taking one out leaves one at least.
    addArchive->setEnabled(state.hasArchives && !state.ripping);
    removeArchive->menuAction()->setEnabled(state.stacked && !state.ripping);
    reload->setEnabled(state.hasArchives && !state.ripping);
}

void ActionSet::execTreeMenu(const QPoint &globalPos, const DirectoryNode *under)
{
    // Before anything is open, the tree's menu offers what there is to open.
    recent->setTrailingShown(false);
    // The recent menu goes in at the bottom while there is no archive and comes out otherwise.
    // Adding an action that is already there moves it, so repeated calls make no second copy.
    if (!m_state().hasArchives) {
        recent->refresh();
        m_treeMenu->addAction(recent->menuAction());
    } else {
        m_treeMenu->removeAction(recent->menuAction());
    }
    m_menuNode = under;
    update();
    // Blocks until the menu closes, so the node must stay valid that long, and slots run from the
    // menu can still use m_menuNode. It is set before update(), which reads it.
    m_treeMenu->exec(globalPos);
    recent->setTrailingShown(true);
    m_menuNode = nullptr;
}

void ActionSet::execListMenu(const QPoint &globalPos, bool canPlay, bool canStop)
{
    // execTreeMenu() may have left the recent menu in the tree's menu when nothing was open;
    // removing an action that is not there does nothing.
    m_treeMenu->removeAction(recent->menuAction());
    update();
    soundItems->placeIn(m_listMenu, nullptr, canPlay, canStop);
    m_listMenu->exec(globalPos);
}

QList<KeysWindow::Command> ActionSet::commands() const
{
    const QString window = QStringLiteral("Main window");
    // Rows written by hand must be changed along with the handling they describe. What is appended
    // below is read from the actions and menus, so it follows them.
    QList<KeysWindow::Command> all = {
        {QStringLiteral("Rip It!"), QStringLiteral("Ctrl+R"), QStringLiteral("Rip It! button, file list")},
        {QStringLiteral("Fully expand"), {}, QStringLiteral("Expand button")},
        {QStringLiteral("Open Recent"), QStringLiteral("Right-click or hold the open button"), QStringLiteral("Open button")},
        {QStringLiteral("Play or stop the selected sound"), QStringLiteral("Space, Enter, double-click"),
         QStringLiteral("File list")},
        {QStringLiteral("Stop the sound"), QStringLiteral("Esc"), QStringLiteral("File list")},
        {QStringLiteral("Show the texture beside the row"), QStringLiteral("Arrow keys, a click"), QStringLiteral("File list")},
        {QStringLiteral("Open the menu of the selected row"), QStringLiteral("Menu, Shift+F10, right-click"),
         QStringLiteral("Tree, file list")},
        {QStringLiteral("Drag files out as ripped files"), QStringLiteral("Drag a row or a directory"),
         QStringLiteral("Tree, file list")},
        {QStringLiteral("Open archives"), QStringLiteral("Drop them on the window"), window},
    };
    all += KeysWindow::commandsOf(window, {open, keys, reload, quit});
    all += KeysWindow::commandsOf(QStringLiteral("Tree's menu"), m_treeMenu->actions());
    all += KeysWindow::commandsOf(QStringLiteral("File list's menu"), m_listMenu->actions());
    all += KeysWindow::commandsOf(QStringLiteral("Open button's menu"), recent->trailingActions());
    return all;
}

void ActionSet::addToListMenu(QAction *action)
{
    // Goes to the end of the menu, which does not take ownership of it.
    m_listMenu->addAction(action);
}

void ActionSet::listRemovable(const QStringList &paths)
{
    // Deletes the items made by the previous call, and their connections go with them.
    removeArchive->clear();
    for (int i = 0; i < paths.size(); ++i) {
        // A path is never a mnemonic.
        QAction *item = removeArchive->addAction(QString(paths[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The index is captured by value and is the place in paths: of three archives, the second
        // emits removeRequested(1). The list must be rebuilt when the archives or their order
        // change, or an item would name the wrong one.
        connect(item, &QAction::triggered, this, [this, i] { emit removeRequested(i); });
    }
}

} // namespace quarn
