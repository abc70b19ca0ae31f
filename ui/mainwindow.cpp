/*
 * Makes the parts of the main window, wires them together and decides which of them may act at a
 * given moment. A command arrives as an action, a button click, a key in the list or a drop, and
 * is handed to the session, browser or rip object that does the work. Whatever alters the archives
 * on show passes through change(), which refuses while a rip runs; the session's changed signal
 * then comes back through showArchives() to the browser, the preview and the Find window. Status
 * texts likewise meet in setStatusText(). The Find and Keys windows are made only when first
 * needed, so they are given the current state at that point.
 */
#include "ui/mainwindow.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "export/exportentry.h"
#include "preview/textureimage.h"
#include "ui/actionset.h"
#include "ui/application.h"
#include "ui/archivebrowser.h"
#include "ui/archivesession.h"
#include "ui/directorymodel.h"
#include "ui/directoryview.h"
#include "ui/filelistview.h"
#include "ui/findwindow.h"
#include "ui/icons.h"
#include "ui/keyswindow.h"
#include "ui/inspection.h"
#include "ui/versions.h"
#include "ui/listpreview.h"
#include "ui/listsounds.h"
#include "ui/picturesaver.h"
#include "ui/previewwindow.h"
#include "ui/recentmenu.h"
#include "ui/ripdestination.h"
#include "ui/ripsession.h"
#include "ui/settings.h"
#include "ui/soundmenuitems.h"
#include "ui/soundplayer.h"
#include "ui/statuslabel.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace quarn {

// createControls() has to come first: the other steps dereference the pointers it sets, which have
// no initial value. restoreSettings() follows createLayout() so that a saved geometry wins over
// the default one set there.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("RipperUI"));
    setWindowTitle(QStringLiteral("Quarn Ripper"));
    setWindowIcon(applicationIcon());
    createControls();
    connectCommands();
    createLayout();
    restoreSettings();
    updateActions();
}

MainWindow::~MainWindow()
{
    // The Find window has no parent and uses m_player, a child of this window, so it goes while
    // the children still exist; QObject's destructor deletes those later. reset() also makes
    // m_find null before the deletion, so a slot that runs meanwhile and tests m_find passes it
    // by.
    m_find.reset();
}

// The order follows the constructor arguments: the list preview needs the browser and the preview
// window, and the list's sounds need the browser, the player and the status label. Everything here
// is a child of the window or of one of its parts, so nothing is deleted by hand.
void MainWindow::createControls()
{
    m_openButton = iconButton(this, "OpenButton", Icon::Open, {}, QStringLiteral("Open"));
    m_ripButton = iconButton(this, "RipButton", Icon::Rip, QStringLiteral("Rip It!"), QStringLiteral("Rip It!"));
    m_expandButton =
        iconButton(this, "ExpandButton", Icon::Expand, QStringLiteral("Fully expand"), QStringLiteral("Fully expand"));
    m_status = new StatusLabel(QStringLiteral("Wendrik's Quarn Ripper. Ripping into `99 !!!"), this);
    m_status->setObjectName(QStringLiteral("StatusText"));
    m_session = new ArchiveSession(this);
    m_browser = new ArchiveBrowser(this);
    // The lambda reads m_rips, which is set only further down, so it may not be called before
    // that.
    m_browser->setDragAllowed([this] { return !isRipping(); });
    m_preview = new PreviewWindow(this);
    m_preview->hide();
    m_listPreview = new ListPreview(m_browser, m_preview, this);
    m_rips = new RipSession(this);
    m_pictures = new PictureSaver(this);
    // One sound at a time, for the list and the Find window.
    m_player = new SoundPlayer(this);
    m_sounds = new ListSounds(m_browser, m_player, m_status, this);
    // Gives ActionSet a fresh picture of the window each time it asks. The node is looked up only
    // with a row selected, so a non-null node here means that a file is selected, not merely a
    // directory. The row is checked against the node's entries before it is used as an index: with
    // 3 entries, row 2 is looked at and row 3 is not.
    m_actions = new ActionSet(this, [this] {
        const auto &archives = m_session->archives();
        const int row = selectedRow();
        const DirectoryNode *node = row >= 0 ? selectedNode() : nullptr;
        return ActionSet::State{m_session->hasOpenedWhole(), archives != nullptr, archives && archives->count() > 1,
                                isRipping(), node != nullptr,
                                node && row < node->entries().count() && isDtxTexture(node->entries()[row])};
    });
    m_inspection = new Inspection(m_browser, this);
    m_actions->addToListMenu(m_inspection->listAction());
    m_versions = new Versions(m_browser, this);
    m_actions->addToListMenu(m_versions->listAction());
    m_preview->contextMenu()->addAction(m_actions->savePreview);
    m_browser->tree()->addAction(m_actions->find);
    m_browser->list()->addAction(m_actions->find);
    m_openButton->setMenu(m_actions->recent);
    const RipDestination *destination = m_rips->destination();
    m_actions->recent->setTrailingActions({destination->besideArchiveAction(), destination->chosenFolderAction(),
                                           destination->chooseFolderAction()});
    // A plain click has to stay free for the open dialog, so the menu of recent archives drops
    // down only while the button is held. A right click shows the same menu through
    // customContextMenuRequested, connected in connectCommands().
    m_openButton->setPopupMode(QToolButton::DelayedPopup);
    m_openButton->setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
}

// Slots that can throw are wrapped in asCommand(), commandSlot() or runCommand(), because an
// exception must not leave a slot that Qt has called. A new handler that reads archives or writes
// files belongs inside one of them too. Plain connections are kept for slots that just show, hide,
// stop or pass something on.
void MainWindow::connectCommands()
{
    FileListView *list = m_browser->list();
    connect(m_session, &ArchiveSession::changed, this, &MainWindow::showArchives);
    connect(m_session, &ArchiveSession::told, this, &MainWindow::setStatusText);
    connect(m_browser->tree(), &ArchiveView::menuRequested, this, [this](const QPoint &at, const QModelIndex &under) {
        m_actions->execTreeMenu(at, DirectoryModel::nodeOf(under));
    });
    connect(list, &ArchiveView::menuRequested, this,
            [this](const QPoint &at) { m_actions->execListMenu(at, m_sounds->canPlay(), m_player->isPlaying()); });
    connect(list, &FileListView::ripRequested, this, commandSlot(this, &MainWindow::ripSelectedEntry));
    connect(list, &FileListView::playRequested, this,
            [this](bool fromStart) { runCommand([&] { m_sounds->play(fromStart); }); });
    connect(list, &FileListView::stopRequested, m_player, &SoundPlayer::stop);
    connect(list, &FileListView::focusLeft, m_preview, &QWidget::hide);
    connect(m_browser, &ArchiveBrowser::previewDue, this, asCommand([this] { m_listPreview->showSelected(); }));
    // The preview's context menu holds this same QAction, so enabling it here governs it there as
    // well.
    connect(m_listPreview, &ListPreview::shown, m_actions->savePreview, &QAction::setEnabled);
    connect(m_listPreview, &ListPreview::changedArchive, this, &MainWindow::setStatusText);
    connect(m_rips, &RipSession::statusChanged, this, &MainWindow::setStatusText);
    connect(m_rips, &RipSession::runningChanged, this, &MainWindow::updateActions);
    // The flag falls before bulkRipFinished goes out, so a status text set by a directly connected
    // slot no longer reaches the Find window.
    connect(m_rips, &RipSession::finished, this, [this] {
        m_findRips = false;
        emit bulkRipFinished();
    });
    connect(m_pictures, &PictureSaver::saved, this, &MainWindow::setStatusText);

    const auto openOne = asCommand([this] { open(QStringLiteral("Open a Quarn REZ file"), false); });
    connect(m_openButton, &QToolButton::clicked, this, openOne);
    connect(m_openButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_actions->recent->exec(m_openButton->mapToGlobal(at)); });
    connect(m_ripButton, &QToolButton::clicked, this, commandSlot(this, &MainWindow::ripSelectedEntry));
    connect(m_expandButton, &QToolButton::clicked, this, asCommand([this] { m_browser->expandAll(); }));

    const ActionSet &a = *m_actions;
    connect(a.open, &QAction::triggered, this, openOne);
    connect(a.quit, &QAction::triggered, this, &QWidget::close);
    connect(a.keys, &QAction::triggered, this, &MainWindow::showKeys);
    // The directory is worked out when the action is triggered, not when it is connected, so it
    // belongs to the archives on show by then. `whole` takes the root of the combined tree,
    // otherwise it is the directory the tree menu was opened on. Without one the pointer is null
    // and ripDirectory() does nothing.
    const auto ripDirectoryWith = [this](QAction *action, bool whole, RipSession::Target target) {
        connect(action, &QAction::triggered, this, asCommand([this, whole, target] {
                    ripDirectory(whole ? (archives() ? &archives()->tree().root() : nullptr) : m_actions->menuNode(),
                                 target);
                }));
    };
    ripDirectoryWith(a.ripDirectory, false, RipSession::Target::Chosen);
    ripDirectoryWith(a.ripDirectoryTo, false, RipSession::Target::Ask);
    ripDirectoryWith(a.ripArchive, true, RipSession::Target::Chosen);
    ripDirectoryWith(a.ripArchiveTo, true, RipSession::Target::Ask);
    connect(a.ripEntry, &QAction::triggered, this, commandSlot(this, &MainWindow::ripSelectedEntry));
    connect(a.savePicture, &QAction::triggered, this, asCommand([this] {
                const EntryRecord entry = selectedEntry();
                savePicture(entry, ripFolderOf(*selectedNode(), entry, *archives()));
            }));
    // Entry and folder come from the list preview, not from the list's selection, so what is saved
    // is the picture on show. The preview window is passed as the asker because the command is
    // given there.
    connect(a.savePreview, &QAction::triggered, this,
            asCommand([this] { savePicture(m_listPreview->shownEntry(), m_listPreview->shownFolder(), m_preview); }));
    connect(a.find, &QAction::triggered, this, asCommand([this] { openFind(nullptr); }));
    connect(a.findInDirectory, &QAction::triggered, this, asCommand([this] { openFind(m_actions->menuNode()); }));
    connect(a.compareWith, &QAction::triggered, this, asCommand([this] { compareWith(); }));
    connect(a.addArchive, &QAction::triggered, this,
            asCommand([this] { open(QStringLiteral("Add a Quarn REZ file on top"), true); }));
    // Filled anew each time it opens, since adding, removing or reloading changes the load order.
    // The index that removeRequested carries is a position in that order and goes to the session
    // as it is.
    connect(a.removeArchive, &QMenu::aboutToShow, this, [this] { m_actions->listRemovable(m_session->absolutePaths()); });
    connect(m_actions, &ActionSet::removeRequested, this, [this](int index) {
        runCommand([&] { change([&] { return m_session->remove(index); }); });
    });
    connect(a.reload, &QAction::triggered, this, asCommand([this] { change([this] { return m_session->reload(); }); }));
    connect(a.recent, &RecentMenu::openRequested, this, [this](const QString &entry) {
        runCommand([&] { change([&] { return m_session->openRecent(entry); }); });
    });
    connect(a.soundItems->play(), &QAction::triggered, this, asCommand([this] { m_sounds->play(true); }));
    connect(a.soundItems->stop(), &QAction::triggered, m_player, &SoundPlayer::stop);
}

void MainWindow::createLayout()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setFixedHeight(33);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The bar starts with a gap the width of a separator; Qt would hide a
    // leading separator, so the gap is a blank widget.
    auto *leadingGap = new QWidget(toolBar);
    leadingGap->setObjectName(QStringLiteral("ToolButton2"));
    leadingGap->setFixedWidth(8);
    toolBar->addWidget(leadingGap);
    toolBar->addWidget(m_openButton);
    toolBar->addSeparator()->setObjectName(QStringLiteral("ToolButton3"));
    toolBar->addWidget(m_ripButton);
    toolBar->addSeparator()->setObjectName(QStringLiteral("ToolButton5"));
    toolBar->addWidget(m_expandButton);
    addToolBar(Qt::TopToolBarArea, toolBar);

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setFixedHeight(20);
    // A permanent widget: tool buttons' status tips would wipe a temporary message.
    statusBar->addPermanentWidget(m_status, 1);
    statusBar->addPermanentWidget(m_rips->openFolderButton());
    setStatusBar(statusBar);
    setCentralWidget(m_browser);
    // The place and size for a start without a saved geometry; restoreSettings() runs later and
    // replaces them if it can.
    move(197, 109);
    resize(549, 402);
}

void MainWindow::restoreSettings()
{
    Settings settings;
    // restoreGeometry() returns false for bytes it cannot use, such as the empty ones of a first
    // start, and the default place then stands.
    if (restoreGeometry(settings.bytes(QStringLiteral("main/geometry"))))
        keepOnScreen(this);
    m_browser->restoreSettings(settings);
}

// Each part writes into the one Settings object before the single save() at the end, so a new
// part's values have to be set above that call.
void MainWindow::saveSettings()
{
    Settings settings;
    settings.setBytes(QStringLiteral("main/geometry"), saveGeometry());
    m_browser->saveSettings(settings);
    if (m_find)
        m_find->saveSettings(settings);
    m_inspection->saveSettings(settings);
    settings.save();
}

// Runs at the end of the constructor, whenever a rip starts or ends, and after a change() that put
// something on show. Anything that depends on those states should be refreshed here.
void MainWindow::updateActions()
{
    // Disabled until an archive has been opened completely, and never again.
    const bool opened = m_session->hasOpenedWhole();
    m_ripButton->setEnabled(opened);
    m_expandButton->setEnabled(opened);
    m_browser->list()->setEnabled(opened);
    m_actions->update();
    if (m_find)
        m_find->setRipping(isRipping());
}

// Both refusals come ahead of ask(), so no dialog appears when its answer could not be used:
// during a rip, or when adding with no archive to add to. An empty path changes nothing.
void MainWindow::open(const QString &title, bool onTop)
{
    const QString path = isRipping() || (onTop && !archives()) ? QString() : m_session->ask(title);
    if (!path.isEmpty())
        change([&] { return onTop ? m_session->add(path) : m_session->open({path}); });
}

// Not wrapped as a command, so an exception from opening reaches the caller; dropEvent() therefore
// calls it through runCommand().
void MainWindow::openArchives(const QStringList &paths)
{
    change([&] { return m_session->open(paths); });
}

void MainWindow::openLater(const QStringList &paths)
{
    // Resolved at once, not in the timer, so the folder that counts is the current one at the time
    // of the call: "a.rez" in /games becomes /games/a.rez whatever happens later.
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    // A zero timer fires once the event loop runs, by which time main() has shown the window. With
    // `this` as its context it is dropped if the window is gone by then.
    QTimer::singleShot(0, this, asCommand([this, absolute] {
                           change([&] { return m_session->openFromCommandLine(absolute); });
                       }));
}

// The one gate for opening, adding, removing and reloading; `open` does the actual work and says
// how it went. The browser is not filled here but in showArchives(), which the session's changed
// signal calls.
void MainWindow::change(const std::function<ArchiveSession::Outcome()> &open)
{
    if (isRipping())
        return;
    // Must precede open(): the waiting directory is a node in the tree of the archives about to be
    // replaced.
    m_browser->dropWaitingDirectory(); // a directory still waiting for its listing is dropped
    const ArchiveSession::Outcome outcome = open();
    // The controls are brought up to date before any damage is reported, so they already match
    // what was read.
    if (outcome.shown)
        updateActions();
    if (outcome.damage)
        showErrorReport(outcome.damage); // what was read of it is on show
}

// The three have to switch together: directory nodes are pointers into the tree of one archive
// stack, and none may go on using those of the stack before. `keepPlace` is passed on to the
// browser alone.
void MainWindow::showArchives(bool keepPlace)
{
    // Nothing of the archives that were open stays on show.
    m_browser->setArchives(m_session->archives(), m_session->paths(), keepPlace);
    m_preview->hide();
    if (m_find)
        m_find->setArchives(m_session->archives());
}

// The text goes to ListSounds instead of straight to the label, because a playing sound uses the
// same line and the usual text has to be known when it ends. The Find window gets a copy only
// while a rip it asked for is running.
void MainWindow::setStatusText(const QString &text)
{
    m_sounds->setUsualText(text);
    if (m_findRips && m_find)
        m_find->showMessage(text);
}

// A directory can be selected with no file in it, so the row is tested as well as the node before
// selectedEntry() is used.
void MainWindow::ripSelectedEntry()
{
    const DirectoryNode *node = selectedNode();
    if (selectedRow() >= 0 && node)
        m_rips->ripEntry(m_session->archives(), *node, selectedEntry());
}

// With several archives loaded, entry.archive says which one holds the entry, and the picture
// saver is given that archive, not the stack. An archive must be on show.
void MainWindow::savePicture(const EntryRecord &entry, const std::string &folder, QWidget *asker)
{
    m_pictures->save(m_session->archives()->sharedArchive(entry.archive), entry, folder, asker);
}

// Find results lead here from another top-level window, hence raise() and activateWindow() after
// the selection.
void MainWindow::showEntry(const EntryRef &entry)
{
    if (!archives() || !entry.node)
        return;
    m_browser->showEntry(entry);
    raise();
    activateWindow();
}

FindWindow *MainWindow::findWindow()
{
    if (m_find)
        return m_find.get();
    // Made without a parent and owned by m_find alone, unlike the Keys window, which is this
    // window's child.
    m_find = std::make_unique<FindWindow>();
    m_find->restoreSettings(Settings());
    keepOnScreen(m_find.get());
    moveBeside(m_find.get(), this);
    // A window made late has missed what showArchives() and updateActions() passed on before, so
    // it is given the present state once; from here on those two keep it current.
    m_find->setArchives(m_session->archives());
    m_find->setRipping(isRipping());
    m_find->setPlayer(m_player);
    m_inspection->watch(m_find.get());
    m_versions->watch(m_find.get());
    connect(m_find.get(), &FindWindow::showInTree, this,
            [this](const EntryRef &entry) { runCommand([&] { showEntry(entry); }); });
    connect(m_find.get(), &FindWindow::ripRequested, this,
            [this](const std::vector<EntryRef> &entries, BulkPlan::Pictures pictures, bool askFolder) {
                runCommand([&] {
                    m_findRips = true; // the status line's texts go to the Find window too
                    // The flag is set before the rip starts so that its first texts are copied
                    // too. On leaving, it stays set only if a rip is really running; if none
                    // started or ripEntries() threw, it falls back to false. Otherwise the
                    // finished signal clears it.
                    const auto started = qScopeGuard([this] { m_findRips = isRipping(); });
                    m_rips->ripEntries(m_session->archives(), entries, pictures,
                                       askFolder ? RipSession::Target::Ask : RipSession::Target::Chosen);
                });
            });
    return m_find.get();
}

KeysWindow *MainWindow::showKeys()
{
    if (!m_keys) {
        m_keys = new KeysWindow(this);
        moveBeside(m_keys, this);
        keepOnScreen(m_keys);
    }
    // Set on each call, not only the first. findWindow() makes the Find window if need be, without
    // showing it, since its commands are listed too.
    m_keys->setCommands(m_actions->commands() + findWindow()->commands());
    m_keys->present();
    return m_keys;
}

// Compares exactly one completely opened archive with an older one; with two or more loaded it
// does nothing. The chosen file does not go through change(), so the archives on show stay as they
// are.
void MainWindow::compareWith()
{
    if (!m_session->hasOpenedWhole() || !archives() || archives()->count() > 1)
        return;
    const QString path = m_session->ask(QStringLiteral("Compare with an older Quarn REZ file"));
    if (!path.isEmpty())
        findWindow()->compareWith(path);
}

// `scope` is the directory to search; the plain Find command passes null, for no particular
// directory.
void MainWindow::openFind(const DirectoryNode *scope)
{
    if (m_session->hasOpenedWhole() && archives())
        findWindow()->findIn(scope);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Asked first: when a running rip is to go on, the window stays open and nothing is saved.
    if (!m_rips->stopToClose()) {
        event->ignore();
        return;
    }
    saveSettings();
    QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Local files: archives to open, as if chosen in the open dialog. What
    // is dragged out of the program itself is files ripped from it.
    if (!isRipping() && !event->source() && !ArchiveSession::droppedArchives(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Tests for a rip again, since one may have started after the drag came in. The drop is accepted
// before the archives open, so its outcome does not hang on theirs.
void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = ArchiveSession::droppedArchives(event->mimeData());
    if (isRipping() || paths.isEmpty())
        return;
    event->acceptProposedAction();
    runCommand([&] { openArchives(paths); });
}

} // namespace quarn
