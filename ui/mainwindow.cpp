#include "ui/mainwindow.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "export/bulkexport.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "platform/paths.h"
#include "preview/pngwriter.h"
#include "preview/textureimage.h"
#include "preview/texturereader.h"
#include "sound/sounddecoder.h"
#include "ui/application.h"
#include "ui/archiveopener.h"
#include "ui/busycursor.h"
#include "ui/directorymodel.h"
#include "ui/directoryview.h"
#include "ui/dragexporter.h"
#include "ui/filelistmodel.h"
#include "ui/filelistview.h"
#include "ui/findwindow.h"
#include "ui/icons.h"
#include "ui/picturesaver.h"
#include "ui/previewwindow.h"
#include "ui/settings.h"
#include "ui/shadowindex.h"
#include "ui/recentmenu.h"
#include "ui/ripsession.h"
#include "ui/soundmenuitems.h"
#include "ui/soundplayer.h"
#include "ui/statuslabel.h"
#include "ui/uitext.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace quarn {

namespace {

// A tool button showing an icon alone: `spoken` is its name for assistive
// technology, which reads no icon.
QToolButton *toolButton(QWidget *parent, const char *name, Icon picture, const QString &tip, const QString &spoken)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(spoken);
    button->setIcon(icon(picture));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(23, 22);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    return button;
}

// Qt lays out expanded nodes recursively, one native stack frame per
// level, so a damaged archive nesting a hundred thousand levels deep would
// overflow the stack once expanded. No real archive comes near this depth;
// below it, nodes are expanded.
constexpr int MaxExpandedDepth = 1000;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("RipperUI"));
    setWindowTitle(QStringLiteral("Quarn Ripper"));
    setWindowIcon(applicationIcon());
    createControls();
    createLayout();
    restoreSettings();
    updateActions();
}

MainWindow::~MainWindow()
{
    m_find.reset();
    // The views go before the models they look at.
    m_tree->setModel(nullptr);
    m_list->setModel(nullptr);
}

void MainWindow::createControls()
{
    m_openButton = toolButton(this, "OpenButton", Icon::Open, {}, QStringLiteral("Open"));
    m_ripButton = toolButton(this, "RipButton", Icon::Rip, QStringLiteral("Rip It!"), QStringLiteral("Rip It!"));
    m_expandButton =
        toolButton(this, "ExpandButton", Icon::Expand, QStringLiteral("Fully expand"), QStringLiteral("Fully expand"));

    m_usualStatus = QStringLiteral("Wendrik's Quarn Ripper. Ripping into `99 !!!");
    m_status = new StatusLabel(m_usualStatus, this);
    m_status->setObjectName(QStringLiteral("StatusText"));

    m_treeModel = new DirectoryModel(this);
    m_tree = new DirectoryView(m_treeModel, this);
    m_treeModel->setDragSource([this](const DirectoryNode *node) {
        QMimeData *data = nullptr;
        if (m_archives && !isRipping())
            runCommand([&] { data = DragExporter::directory(m_archives, *node, this); });
        return data;
    });
    m_listModel = new FileListModel(this);
    m_list = new FileListView(m_listModel, this);
    m_listModel->setDragSource([this](int row) {
        QMimeData *data = nullptr;
        if (m_archives && !isRipping() && m_listedNode && row < m_listedNode->entries().count())
            runCommand([&] { data = DragExporter::entries(m_archives, {{m_listedNode, row}}, this); });
        return data;
    });
    connect(m_tree, &ArchiveView::menuRequested, this,
            [this](const QPoint &at, const QModelIndex &under) { showContextMenu(m_tree, at, under); });
    connect(m_list, &ArchiveView::menuRequested, this,
            [this](const QPoint &at, const QModelIndex &under) { showContextMenu(m_list, at, under); });
    connect(m_list, &FileListView::ripRequested, this, commandSlot(this, &MainWindow::ripSelectedEntry));
    connect(m_list, &FileListView::playRequested, this,
            [this](bool fromStart) { runCommand([&] { playSelectedEntry(fromStart); }); });

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));

    m_preview = new PreviewWindow(this);
    m_preview->hide();

    m_rips = new RipSession(this);
    connect(m_rips, &RipSession::statusChanged, this, &MainWindow::setStatusText);
    connect(m_rips, &RipSession::runningChanged, this, &MainWindow::updateActions);
    connect(m_rips, &RipSession::finished, this, [this] {
        m_findRips = false;
        emit bulkRipFinished();
    });
    m_pictures = new PictureSaver(this);
    connect(m_pictures, &PictureSaver::saved, this, &MainWindow::setStatusText);

    // A directory is listed once the tree's selection has rested for 200 ms,
    // a texture previewed once the list's has for 250 ms, so that stepping
    // through either with the arrow keys does no work on the way.
    m_listTimer = new QTimer(this);
    m_listTimer->setObjectName(QStringLiteral("Timer1"));
    m_listTimer->setSingleShot(true);
    m_listTimer->setInterval(200);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setObjectName(QStringLiteral("Timer2"));
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(250);

    // One sound at a time, for the list and the Find window; another
    // entry chosen in the list stops it.
    m_player = new SoundPlayer(this);
    connect(m_list, &FileListView::stopRequested, m_player, &SoundPlayer::stop);
    connect(m_list, &FileListView::focusLeft, m_preview, &QWidget::hide);
    connect(m_player, &SoundPlayer::playing, m_status, &StatusLabel::setText);
    connect(m_player, &SoundPlayer::stopped, this, &MainWindow::showPlayerStopped);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::stopUnlessSelectedPlays);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &MainWindow::stopUnlessSelectedPlays);

    connect(m_openButton, &QToolButton::clicked, this, commandSlot(this, &MainWindow::chooseArchive));
    connect(m_ripButton, &QToolButton::clicked, this, commandSlot(this, &MainWindow::ripSelectedEntry));
    connect(m_expandButton, &QToolButton::clicked, this, commandSlot(this, &MainWindow::expandAll));
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, m_listTimer,
            qOverload<>(&QTimer::start));
    connect(m_tree, &QTreeView::collapsed, this, &MainWindow::selectCollapsedAncestor);
    connect(m_listTimer, &QTimer::timeout, this, commandSlot(this, &MainWindow::listSelectedDirectory));
    connect(m_previewTimer, &QTimer::timeout, this, commandSlot(this, &MainWindow::showPreview));
    // Every change the list reports restarts the preview's wait.
    auto restartPreview = [this] { m_previewTimer->start(); };
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, restartPreview);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, restartPreview);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, restartPreview);

    // The context menus of the tree and the list.
    m_ripDirectoryAction = new QAction(QStringLiteral("Rip Directory"), this);
    m_ripDirectoryAction->setObjectName(QStringLiteral("RipDirectoryAction"));
    m_ripArchiveAction = new QAction(QStringLiteral("Rip Whole Archive"), this);
    m_ripArchiveAction->setObjectName(QStringLiteral("RipArchiveAction"));
    m_ripEntryAction = new QAction(icon(Icon::Rip), QStringLiteral("Rip It!"), this);
    m_ripEntryAction->setObjectName(QStringLiteral("RipEntryAction"));
    connect(m_ripDirectoryAction, &QAction::triggered, this,
            [this] { runCommand([this] { ripDirectory(m_menuNode); }); });
    connect(m_ripArchiveAction, &QAction::triggered, this,
            [this] { runCommand([this] { ripDirectory(m_archives ? &m_archives->tree().root() : nullptr); }); });
    connect(m_ripEntryAction, &QAction::triggered, this, commandSlot(this, &MainWindow::ripSelectedEntry));
    m_savePictureAction = new QAction(QStringLiteral("Save Picture as PNG..."), this);
    m_savePictureAction->setObjectName(QStringLiteral("SavePictureAction"));
    connect(m_savePictureAction, &QAction::triggered, this, [this] {
        runCommand([this] {
            const EntryRecord entry = selectedEntry();
            m_pictures->save(m_archives->sharedArchive(entry.archive), entry, ripFolderOf(*selectedNode(), entry, *m_archives));
        });
    });
    m_savePreviewAction = new QAction(QStringLiteral("Save Picture as PNG..."), this);
    m_savePreviewAction->setObjectName(QStringLiteral("SavePreviewAction"));
    connect(m_savePreviewAction, &QAction::triggered, this,
            [this] {
        runCommand([this] {
            m_pictures->save(m_archives->sharedArchive(m_previewed.entry.archive), m_previewed.entry, m_previewed.folder);
        });
    });
    m_preview->contextMenu()->addAction(m_savePreviewAction);

    // Ctrl+F where the tree or the list has the focus.
    m_findAction = new QAction(QStringLiteral("Find in Archive..."), this);
    m_findAction->setObjectName(QStringLiteral("FindInArchiveAction"));
    m_findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_findAction->setShortcutContext(Qt::WidgetShortcut);
    m_tree->addAction(m_findAction);
    m_list->addAction(m_findAction);
    m_findInDirectoryAction = new QAction(QStringLiteral("Find in This Directory..."), this);
    m_findInDirectoryAction->setObjectName(QStringLiteral("FindInDirectoryAction"));
    connect(m_findAction, &QAction::triggered, this, [this] { runCommand([this] { openFind(nullptr); }); });
    connect(m_findInDirectoryAction, &QAction::triggered, this,
            [this] { runCommand([this] { openFind(m_menuNode); }); });

    // Archives in load order: another on top, or one taken out.
    m_addArchiveAction = new QAction(QStringLiteral("Add Archive..."), this);
    m_addArchiveAction->setObjectName(QStringLiteral("AddArchiveAction"));
    connect(m_addArchiveAction, &QAction::triggered, this, commandSlot(this, &MainWindow::chooseArchiveToAdd));
    m_removeArchiveMenu = new QMenu(QStringLiteral("Remove Archive"), this);
    m_removeArchiveMenu->setObjectName(QStringLiteral("RemoveArchiveMenu"));
    m_removeArchiveMenu->menuAction()->setObjectName(QStringLiteral("RemoveArchiveAction"));
    connect(m_removeArchiveMenu, &QMenu::aboutToShow, this, [this] {
        m_removeArchiveMenu->clear();
        const QStringList paths = archivePaths();
        for (int i = 0; i < paths.size(); ++i) {
            QAction *item = m_removeArchiveMenu->addAction(QString(paths[i]).replace(QLatin1Char('&'), QStringLiteral("&&")));
            connect(item, &QAction::triggered, this, [this, i] { runCommand([&] { removeArchive(i); }); });
        }
    });

    m_treeMenu = new QMenu(this);
    m_treeMenu->setObjectName(QStringLiteral("TreeMenu"));
    m_treeMenu->addAction(m_ripDirectoryAction);
    m_treeMenu->addAction(m_ripArchiveAction);
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(m_findAction);
    m_treeMenu->addAction(m_findInDirectoryAction);
    m_treeMenu->addSeparator();
    m_treeMenu->addAction(m_addArchiveAction);
    m_treeMenu->addAction(m_removeArchiveMenu->menuAction());
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("ListMenu"));
    m_listMenu->addAction(m_ripEntryAction);
    m_listMenu->addAction(m_savePictureAction);
    m_soundItems = new SoundMenuItems(this);
    connect(m_soundItems->play(), &QAction::triggered, this, [this] { runCommand([this] { playSelectedEntry(true); }); });
    connect(m_soundItems->stop(), &QAction::triggered, m_player, &SoundPlayer::stop);

    // Holding the open button down, or right-clicking it, offers the
    // archives opened last; a click still opens the dialog.
    m_recentMenu = new RecentMenu([this] { return !isRipping(); }, this);
    m_recentMenu->setLeadingActions({m_addArchiveAction, m_removeArchiveMenu->menuAction()});
    connect(m_recentMenu, &RecentMenu::openRequested, this,
            [this](const QString &path) { runCommand([&] { openRecent(path); }); });
    m_openButton->setMenu(m_recentMenu);
    m_openButton->setPopupMode(QToolButton::DelayedPopup);
    m_openButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_openButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_recentMenu->exec(m_openButton->mapToGlobal(at)); });

    auto *openKey = new QAction(QStringLiteral("Open..."), this);
    openKey->setObjectName(QStringLiteral("OpenAction"));
    openKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openKey->setShortcutContext(Qt::ApplicationShortcut);
    connect(openKey, &QAction::triggered, this, commandSlot(this, &MainWindow::chooseArchive));
    addAction(openKey);
    auto *quitKey = new QAction(QStringLiteral("Quit"), this);
    quitKey->setObjectName(QStringLiteral("QuitAction"));
    quitKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitKey->setShortcutContext(Qt::ApplicationShortcut);
    connect(quitKey, &QAction::triggered, this, &QWidget::close);
    addAction(quitKey);
    setAcceptDrops(true);
}

void MainWindow::restoreSettings()
{
    Settings settings;
    if (restoreGeometry(settings.bytes(QStringLiteral("main/geometry"))))
        keepOnScreen(this);
    m_splitter->restoreState(settings.bytes(QStringLiteral("main/splitter")));
    m_list->header()->restoreState(settings.bytes(QStringLiteral("main/columns")));
}

void MainWindow::saveSettings()
{
    Settings settings;
    settings.setBytes(QStringLiteral("main/geometry"), saveGeometry());
    settings.setBytes(QStringLiteral("main/splitter"), m_splitter->saveState());
    settings.setBytes(QStringLiteral("main/columns"), m_list->header()->saveState());
    if (m_find)
        m_find->saveSettings(settings);
    settings.save();
}

void MainWindow::openRecent(const QString &entry)
{
    if (isRipping())
        return;
    const QStringList paths = Settings::pathsOf(entry);
    for (const QString &path : paths)
        if (!QFileInfo(path).isFile()) {
            Settings settings;
            settings.removeRecentArchive(entry);
            settings.save();
            setStatusText(QStringLiteral("%1 is no longer there").arg(path));
            return;
        }
    openArchives(paths);
}

QStringList MainWindow::archivePaths() const
{
    QStringList paths;
    for (int i = 0; m_archives && i < m_archives->count(); ++i)
        paths << fromLocalPath(m_archives->archive(i).absolutePath());
    return paths;
}

void MainWindow::removeArchive(int index)
{
    QStringList paths = archivePaths();
    if (isRipping() || paths.size() < 2 || index < 0 || index >= paths.size())
        return;
    paths.removeAt(index);
    openArchives(paths);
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

    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_list);
    m_splitter->setHandleWidth(16);
    m_splitter->setChildrenCollapsible(false);
    m_tree->setMinimumWidth(30);
    m_list->setMinimumWidth(30);
    m_splitter->setStretchFactor(0, 0); // the list takes up every resize
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({217, 316});
    setCentralWidget(m_splitter);
    setTabOrder(m_tree, m_list);

    move(197, 109);
    resize(549, 402);
}

void MainWindow::updateActions()
{
    // Disabled until an archive has been opened completely, and never again.
    m_ripButton->setEnabled(m_opened);
    m_expandButton->setEnabled(m_opened);
    m_list->setEnabled(m_opened);
    const bool canRip = m_opened && !isRipping();
    m_ripDirectoryAction->setEnabled(canRip && m_menuNode);
    m_ripArchiveAction->setEnabled(canRip);
    const bool rowSelected = selectedRow() >= 0 && selectedNode();
    m_ripEntryAction->setEnabled(canRip && rowSelected);
    m_savePictureAction->setEnabled(m_opened && rowSelected && selectedRow() < selectedNode()->entries().count()
                                    && isDtxTexture(selectedEntry()));
    m_findAction->setEnabled(m_opened);
    m_findInDirectoryAction->setEnabled(m_opened && m_menuNode);
    // Once there is something to add to; taking one out leaves one at least.
    m_addArchiveAction->setEnabled(m_archives && !isRipping());
    m_removeArchiveMenu->menuAction()->setEnabled(m_archives && m_archives->count() > 1 && !isRipping());
    if (m_find)
        m_find->setRipping(isRipping());
}

bool MainWindow::isRipping() const
{
    return m_rips->isRunning();
}

QString MainWindow::statusText() const
{
    return m_status->text();
}

void MainWindow::setStatusText(const QString &text)
{
    // Shown at once, even over a sound's progress, and again once it ends.
    m_usualStatus = text;
    m_status->setText(text);
    if (m_findRips && m_find)
        m_find->showMessage(text);
}

void MainWindow::showPlayerStopped(const QString &problem)
{
    if (problem.isEmpty())
        m_status->setText(m_usualStatus);
    else
        setStatusText(problem);
}

void MainWindow::chooseArchive()
{
    const QString path = askForArchive(QStringLiteral("Open a Quarn REZ file"));
    if (!path.isEmpty())
        openArchive(path);
}

void MainWindow::chooseArchiveToAdd()
{
    if (!m_archives)
        return;
    const QString path = askForArchive(QStringLiteral("Add a Quarn REZ file on top"));
    if (!path.isEmpty())
        openArchives(archivePaths() << path);
}

QString MainWindow::askForArchive(const QString &title)
{
    return isRipping() ? QString() : ArchiveOpener::ask(this, title);
}

void MainWindow::openArchive(const QString &path)
{
    openArchives({path});
}

void MainWindow::openArchives(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    m_listTimer->stop(); // a directory still waiting for its listing is dropped
    ArchiveOpener::Opened opened = ArchiveOpener::open(paths, this);
    if (!opened.archives)
        return;
    const std::exception_ptr damage = opened.damage;
    std::shared_ptr<const ArchiveStack> archives = std::move(opened.archives);
    m_archives = std::move(archives);
    m_shownEntry = {};
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    m_listModel->setArchives(names, paths.size() > 1 ? std::make_shared<const ShadowIndex>(m_archives) : nullptr);
    // Rows and a preview of the archive that was open would read nothing of this one.
    fillFileList(nullptr);
    m_previewTimer->stop();
    m_preview->hide();
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    // Archives in load order merge a directory when it is first shown.
    m_treeModel->setTree(m_archives->sharedTreeSoFar(), paths.size() > 1 ? stackCaption(paths) : QString(),
                         paths.size() > 1 ? absolute.join(QLatin1Char('\n')) : QString(),
                         [archives = m_archives](const DirectoryNode &node) { archives->mergeFolder(node); });
    if (m_find)
        m_find->setArchives(m_archives);
    if (damage)
        std::rethrow_exception(damage);
    Settings settings;
    settings.addRecentArchive(Settings::recentEntry(absolute));
    settings.save();
    m_opened = true;
    updateActions();
}

void MainWindow::openLater(const QStringList &paths)
{
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    QTimer::singleShot(0, this, [this, absolute] { runCommand([&] { openArchives(absolute); }); });
}

void MainWindow::expandAll()
{
    for (int row = 0; row < m_treeModel->rowCount(); ++row)
        m_tree->expandRecursively(m_treeModel->index(row, 0), MaxExpandedDepth);
}

const DirectoryNode *MainWindow::selectedNode() const
{
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    const DirectoryNode *node = selected.isEmpty() ? nullptr : DirectoryModel::nodeOf(selected.first());
    if (node && m_archives)
        m_archives->mergeFolder(*node); // its files are read next
    return node;
}

int MainWindow::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

EntryRecord MainWindow::selectedEntry() const
{
    return selectedNode()->entries().at(selectedRow());
}

void MainWindow::listSelectedDirectory()
{
    fillFileList(selectedNode());
    selectShownEntry();
}

void MainWindow::fillFileList(const DirectoryNode *node)
{
    // One reset of the list model is the whole batch update.
    const bool listed = node && node == selectedNode();
    m_listedNode = listed ? node : nullptr;
    m_listModel->setEntries(listed ? node->sharedEntries() : nullptr,
                            listed && m_archives && m_archives->count() > 1 ? ShadowIndex::folderKey(*node) : std::string());
}

void MainWindow::showEntry(const EntryRef &entry)
{
    if (!m_archives || !entry.node)
        return;
    for (const DirectoryNode *up = entry.node->parent(); up; up = up->parent())
        if (up->level() < MaxExpandedDepth)
            m_tree->expand(m_treeModel->indexOf(up));
    const QModelIndex directory = m_treeModel->indexOf(entry.node);
    m_tree->scrollTo(directory);
    m_shownEntry = entry;
    if (selectedNode() != entry.node)
        m_tree->selectionModel()->setCurrentIndex(directory, QItemSelectionModel::ClearAndSelect);
    else if (m_listedNode != entry.node)
        m_listTimer->start();
    else if (!m_listTimer->isActive())
        selectShownEntry();
    raise();
    activateWindow();
    m_list->setFocus(Qt::OtherFocusReason);
}

void MainWindow::selectShownEntry()
{
    // Only for the directory it was meant for; a click elsewhere meanwhile wins.
    const EntryRef entry = std::exchange(m_shownEntry, {});
    if (!entry.node || entry.node != m_listedNode || entry.row >= m_listModel->rowCount())
        return;
    const QModelIndex row = m_listModel->index(entry.row, 0);
    m_list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(row);
}

void MainWindow::selectCollapsedAncestor(const QModelIndex &collapsed)
{
    // A hidden directory must not stay selected: the selection moves up to
    // the directory that was collapsed, which is then listed.
    const DirectoryNode *node = selectedNode();
    const DirectoryNode *ancestor = DirectoryModel::nodeOf(collapsed);
    if (node && ancestor && node != ancestor && node->isWithin(ancestor))
        m_tree->selectionModel()->setCurrentIndex(collapsed, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::ripSelectedEntry()
{
    const DirectoryNode *node = selectedNode();
    if (selectedRow() < 0 || !node || isRipping())
        return;
    const EntryRecord entry = selectedEntry();
    const ExportTarget target = planExport(*node, entry, *m_archives);
    setStatusText(QStringLiteral("Exporting to ") + fromLocalPath(target.file));
    BusyCursor busy;
    exportEntry(entry, m_archives->archiveOf(entry), target);
}

void MainWindow::showPreview()
{
    const int row = selectedRow();
    if (row < 0 || !selectedNode())
        return;
    const EntryRecord entry = selectedEntry();
    bool shown = false;
    try {
        shown = m_preview->showFor(m_list, m_listModel->index(row, 0), entry, m_archives->archiveOf(entry));
    } catch (const IoError &error) {
        if (error.code() != FileChanged)
            throw;
        setStatusText(QString::fromStdString(error.what()));
    }
    if (shown) {
        m_previewed = {entry, ripFolderOf(*selectedNode(), entry, *m_archives)};
        m_savePreviewAction->setEnabled(isDtxTexture(entry));
        m_list->activateWindow();
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::ripDirectory(const DirectoryNode *node)
{
    if (node)
        m_rips->ripDirectory(m_archives, *node);
}

FindWindow *MainWindow::findWindow()
{
    if (!m_find) {
        m_find = std::make_unique<FindWindow>();
        m_find->restoreSettings(Settings());
        keepOnScreen(m_find.get());
        moveBeside(m_find.get(), this);
        m_find->setArchives(m_archives);
        m_find->setRipping(isRipping());
        m_find->setPlayer(m_player);
        connect(m_find.get(), &FindWindow::showInTree, this,
                [this](const EntryRef &entry) { runCommand([&] { showEntry(entry); }); });
        connect(m_find.get(), &FindWindow::ripRequested, this,
                [this](const std::vector<EntryRef> &entries, BulkPlan::Pictures pictures) {
                    runCommand([&] {
                        m_findRips = true; // for the status line's first text
                        try {
                            m_rips->ripEntries(m_archives, entries, pictures);
                        } catch (...) {
                            m_findRips = false;
                            throw;
                        }
                        m_findRips = isRipping();
                    });
                });
    }
    return m_find.get();
}

void MainWindow::openFind(const DirectoryNode *scope)
{
    if (m_opened && m_archives)
        findWindow()->findIn(scope);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_rips->stopToClose()) {
        event->ignore();
        return;
    }
    saveSettings();
    QMainWindow::closeEvent(event);
}

void MainWindow::showContextMenu(QTreeView *view, const QPoint &globalPos, const QModelIndex &under)
{
    // Before anything is open, the tree's menu offers what there is to open.
    if (view == m_tree && !m_archives) {
        m_recentMenu->refresh();
        m_treeMenu->addAction(m_recentMenu->menuAction());
    } else
        m_treeMenu->removeAction(m_recentMenu->menuAction());
    if (view == m_tree)
        m_menuNode = DirectoryModel::nodeOf(under);
    updateActions();
    if (view == m_list) {
        const EntryRecord *entry = selectedListedEntry();
        m_soundItems->placeIn(m_listMenu, nullptr, entry && isSound(m_archives->archiveOf(*entry), *entry),
                              m_player->isPlaying());
    }
    (view == m_tree ? m_treeMenu : m_listMenu)->exec(globalPos);
    m_menuNode = nullptr;
}

namespace {

// Local files dropped: archives to open, several stacked in the order of
// their names. Nothing when any is not a local file.
QStringList droppedArchives(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return paths;
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Local files: archives to open, as if chosen in the open dialog. What
    // is dragged out of the program itself is files ripped from it.
    if (!isRipping() && !event->source() && !droppedArchives(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedArchives(event->mimeData());
    if (isRipping() || paths.isEmpty())
        return;
    event->acceptProposedAction();
    runCommand([&] { openArchives(paths); });
}

const EntryRecord *MainWindow::selectedListedEntry() const
{
    // The row's entry among those the list shows, whatever the tree's
    // selection has moved to meanwhile.
    const int row = selectedRow();
    return m_archives && m_listedNode && row >= 0 && row < m_listedNode->entries().count()
               ? &m_listedNode->entries()[row]
               : nullptr;
}

void MainWindow::playSelectedEntry(bool fromStart)
{
    if (const EntryRecord *entry = selectedListedEntry())
        m_player->toggle(m_archives->sharedArchive(entry->archive), *entry, fromStart);
}

void MainWindow::stopUnlessSelectedPlays()
{
    const EntryRecord *entry = selectedListedEntry();
    if (m_player->isPlaying() && !(entry && m_player->isPlaying(&m_archives->archiveOf(*entry), *entry)))
        m_player->stop();
}

} // namespace quarn
