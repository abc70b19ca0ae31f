/*
 * Runs the Find window: a query over the open archives, its results, and the actions on those
 * selected. Whatever changes what is wanted ends in runQuery(), which gives the query to the
 * comparison when one is on and otherwise to the worker, whose answer reaches the model through
 * FindContent. New results or a new selection make FindSelection count again, and its changed()
 * refreshes the actions and the status. The index is made on first need and kept until
 * setArchives() drops it. Ripping and showing in the tree are asked for by signals.
 */
#include "ui/findwindow.h"

#include "archive/archivestack.h"
#include "sound/sounddecoder.h"
#include "ui/application.h"
#include "ui/dragexporter.h"
#include "ui/findcompare.h"
#include "ui/findcontent.h"
#include "ui/findcontentbar.h"
#include "ui/findqueryedit.h"
#include "ui/findresultsmodel.h"
#include "ui/findresultspane.h"
#include "ui/findresultsview.h"
#include "ui/findselection.h"
#include "ui/findthumbnailview.h"
#include "ui/findworker.h"
#include "ui/icons.h"
#include "ui/settings.h"
#include "ui/soundmenuitems.h"
#include "ui/soundplayer.h"
#include "ui/statuslabel.h"
#include "ui/thumbnailcache.h"
#include "ui/uitext.h"

#include <QAction>
#include <QHeaderView>
#include <QHideEvent>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace quarn {

// The order counts: the actions connect to the pane and sit beside those of the comparison, and
// the layout places both controls and actions. The last two calls give the look of a window
// without an archive.
FindWindow::FindWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Find in Archive"));
    setWindowIcon(applicationIcon());
    // The main window's closing ends the program, whether or not this is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    createControls();
    createActions();
    createLayout();
    connectControls();
    updateActions();
    showStatus();
}

FindWindow::~FindWindow()
{
    // The views go before the model they look at.
    delete m_results;
}

void FindWindow::createControls()
{
    m_thumbnails = new ThumbnailCache(this);
    m_model = new FindResultsModel(m_thumbnails, this);
    // Asked anew at each drag, so it goes by the archives and the rip of that moment. Null makes
    // the view start no drag.
    m_model->setDragSource([this](const std::vector<EntryRef> &entries) {
        return m_archives && !m_ripping ? DragExporter::entries(m_archives, entries, this) : nullptr;
    });
    m_worker = new FindWorker(this);
    m_query = new FindQueryEdit(this);
    m_results = new FindResultsPane(m_model, this);
    m_content = new FindContent(m_model, this);
    m_compare = new FindCompare(m_model, this);
    // Made after the pane, whose selection model it listens to.
    m_selection = new FindSelection(m_model, m_results->selection(), this);
    m_status = new StatusLabel(QString(), this);
    m_status->setObjectName(QStringLiteral("FindStatus"));
}

void FindWindow::createActions()
{
    m_ripAction = new QAction(icon(Icon::Rip), QStringLiteral("Rip Selected"), this);
    m_ripAction->setObjectName(QStringLiteral("RipSelectedAction"));
    m_ripAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_ripAction, &QAction::triggered, this, [this] { ripSelected(BulkPlan::Pictures::None); });
    m_ripToAction = new QAction(QStringLiteral("Rip Selected To..."), this);
    m_ripToAction->setObjectName(QStringLiteral("RipSelectedToAction"));
    connect(m_ripToAction, &QAction::triggered, this, [this] { ripSelected(BulkPlan::Pictures::None, true); });
    m_picturesAction = new QAction(icon(Icon::Figure), QStringLiteral("Save Pictures as PNG"), this);
    m_picturesAction->setObjectName(QStringLiteral("SavePicturesAction"));
    connect(m_picturesAction, &QAction::triggered, this, [this] { ripSelected(BulkPlan::Pictures::Only); });
    m_showInTreeAction = new QAction(icon(Icon::Books), QStringLiteral("Show in Tree"), this);
    m_showInTreeAction->setObjectName(QStringLiteral("ShowInTreeAction"));
    connect(m_showInTreeAction, &QAction::triggered, this, &FindWindow::showSelectedInTree);
    m_inspectAction = new QAction(QStringLiteral("Inspect"), this);
    m_inspectAction->setObjectName(QStringLiteral("InspectAction"));
    m_inspectAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(m_inspectAction, &QAction::triggered, this, &FindWindow::inspectRequested);
    // It has no tool button, so the window itself holds it for its shortcut to work while the menu
    // is closed.
    addAction(m_inspectAction);
    m_versionsAction = new QAction(QStringLiteral("Versions..."), this);
    m_versionsAction->setObjectName(QStringLiteral("VersionsAction"));
    m_versionsAction->setVisible(false);
    connect(m_versionsAction, &QAction::triggered, this, &FindWindow::versionsRequested);
    m_thumbnailsAction = new QAction(QStringLiteral("Thumbnails"), this);
    m_thumbnailsAction->setObjectName(QStringLiteral("ThumbnailsAction"));
    m_thumbnailsAction->setCheckable(true);
    m_thumbnailsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // Connected to toggled() and not triggered(), so that the check set by restoreSettings()
    // switches the view too.
    connect(m_thumbnailsAction, &QAction::toggled, m_results, &FindResultsPane::showThumbnails);
    m_shadowedAction = new QAction(QStringLiteral("Show Shadowed"), this);
    m_shadowedAction->setObjectName(QStringLiteral("ShowShadowedAction"));
    m_shadowedAction->setCheckable(true);
    m_shadowedAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_shadowedAction->setVisible(false);
    connect(m_shadowedAction, &QAction::toggled, this, [this] {
        // Without an index nothing has been found yet, and the first find reads the check for
        // itself; so restoring the setting at the start runs no query.
        if (m_index)
            runQuery();
    });
    auto *findAction = new QAction(QStringLiteral("Find"), this);
    findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(findAction, &QAction::triggered, m_query, [this] { m_query->takeFocus(Qt::ShortcutFocusReason); });
    addAction(findAction);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("FindMenu"));
    m_menu->addAction(m_showInTreeAction);
    m_menu->addAction(m_ripAction);
    m_menu->addAction(m_picturesAction);
    m_menu->addAction(m_ripToAction);
    m_menu->addAction(m_inspectAction);
    m_menu->addAction(m_versionsAction);
    m_menu->addAction(m_compare->compareAction());
    m_menu->addAction(m_compare->showSameAction());
    m_menu->addAction(m_compare->stopAction());
    m_viewSeparator = m_menu->addSeparator();
    m_menu->addAction(m_thumbnailsAction);
    m_soundItems = new SoundMenuItems(this);
    connect(m_soundItems->play(), &QAction::triggered, this, [this] { runCommand([this] { playCurrent(true); }); });
    connect(m_soundItems->stop(), &QAction::triggered, this, [this] {
        if (m_player)
            m_player->stop();
    });
}

void FindWindow::createLayout()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("FindToolBar"));
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const std::pair<QAction *, const char *> buttons[] = {
        {m_ripAction, "RipSelectedButton"},
        {m_picturesAction, "SavePicturesButton"},
        {m_showInTreeAction, "ShowInTreeButton"},
        {m_thumbnailsAction, "ThumbnailsButton"},
        {m_shadowedAction, "ShowShadowedButton"},
        {m_compare->showSameAction(), "ShowSameButton"},
        {m_compare->stopAction(), "StopComparingButton"},
    };
    for (const auto &[action, name] : buttons) {
        toolBar->addAction(action);
        // The tool bar makes the button as the action is added, so only after that is there a
        // widget to name.
        toolBar->widgetForAction(action)->setObjectName(QLatin1String(name));
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(toolBar);
    layout->addWidget(m_query);
    layout->addWidget(m_content->bar());
    layout->addWidget(m_compare->caption());
    // The results alone have a stretch and so take all the height the other rows leave.
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);
    // Tab passes over a hidden widget, so from the query it reaches whichever of the two views is
    // on show.
    setTabOrder(m_query, m_results->list());
    setTabOrder(m_results->list(), m_results->grid());
    resize(680, 440);
}

void FindWindow::connectControls()
{
    connect(m_query, &QLineEdit::textChanged, this, &FindWindow::runQuery);
    connect(m_query, &FindQueryEdit::resultsRequested, m_results, &FindResultsPane::enter);
    connect(m_query, &FindQueryEdit::closeRequested, this, &QWidget::close);
    connect(m_results, &FindResultsPane::queryRequested, m_query, [this] { m_query->takeFocus(Qt::TabFocusReason); });
    connect(m_results, &FindResultsPane::showInTreeRequested, this, &FindWindow::showSelectedInTree);
    connect(m_results, &FindResultsPane::playRequested, this, [this] { runCommand([this] { playCurrent(false); }); });
    connect(m_results, &FindResultsPane::menuRequested, this, &FindWindow::showMenu);

    connect(m_model, &FindResultsModel::sortRequested, this, [this](FileIndex::Order order) {
        // Kept beyond this find, so that typing on in the query keeps the order chosen by the
        // header.
        m_order = order;
        runQuery();
    });
    connect(m_content, &FindContent::changed, this, &FindWindow::runQuery);
    connect(m_model, &FindResultsModel::changeOrderChanged, this, &FindWindow::runQuery);
    connect(m_compare, &FindCompare::changed, this, &FindWindow::runQuery);
    connect(m_compare, &FindCompare::progressed, this, &FindWindow::showStatus);
    connect(m_compare, &FindCompare::stopRequested, this, &FindWindow::stopComparing);
    connect(m_content, &FindContent::progressed, this, &FindWindow::showStatus);
    connect(m_content->bar(), &FindContentBar::resultsRequested, m_results, &FindResultsPane::enter);
    connect(m_content->bar(), &FindContentBar::closeRequested, this, &QWidget::close);
    connect(m_worker, &FindWorker::found, m_content, &FindContent::showFound);
    connect(m_worker, &FindWorker::failed, m_status,
            [this](const QString &message) { m_status->setText(QStringLiteral("The find failed: ") + message); });
    connect(m_thumbnails, &ThumbnailCache::failed, m_status, &StatusLabel::setText);
    // New results count as a new selection: this follows them too.
    connect(m_selection, &FindSelection::changed, this, [this] {
        updateActions();
        showStatus();
        emit currentChanged();
    });
}

QList<KeysWindow::Command> FindWindow::commands() const
{
    const QString window = QStringLiteral("Find window");
    // These keys are written out by hand, so a key changed where it is handled must be changed
    // here too. The commands added below are given as actions, which carry their own text and
    // shortcut.
    QList<KeysWindow::Command> all = {
        {QStringLiteral("Find"), QStringLiteral("Ctrl+F"), window},
        {QStringLiteral("From the query to the results"), QStringLiteral("Down, Page Down"), window},
        {QStringLiteral("Show in Tree"), QStringLiteral("Enter, double-click"), window},
        {QStringLiteral("Play or stop the selected sound"), QStringLiteral("Space"), window},
        {QStringLiteral("From the results back to the query"), QStringLiteral("Esc"), window},
        {QStringLiteral("Close the Find window"), QStringLiteral("Esc in the query"), window},
    };
    all += KeysWindow::commandsOf(QStringLiteral("Find window's menu and tool bar"),
                                  {m_showInTreeAction, m_ripAction, m_picturesAction, m_ripToAction,
                                   m_thumbnailsAction, m_shadowedAction, m_compare->compareAction(),
                                   m_compare->showSameAction(), m_compare->stopAction()});
    return all;
}

void FindWindow::updateActions()
{
    const bool open = m_archives != nullptr;
    m_query->setEnabled(open);
    m_results->setEnabled(open);
    const bool canRip = open && !m_ripping;
    // Goes by files and not by selected rows: with two deleted files selected files() is 0 and
    // this stays off, while three files without a texture among them turn this on and leave Save
    // Pictures off.
    m_ripAction->setEnabled(canRip && m_selection->files() > 0);
    m_ripToAction->setEnabled(m_ripAction->isEnabled());
    m_picturesAction->setEnabled(canRip && m_selection->textures() > 0);
    m_showInTreeAction->setEnabled(open && m_selection->shownEntry().has_value());
    m_inspectAction->setEnabled(m_showInTreeAction->isEnabled());
    const QModelIndex current = m_results->selection()->currentIndex();
    // -1 stands for no current row.
    m_compare->updateActions(current.isValid() ? current.row() : -1);
    m_thumbnailsAction->setEnabled(open);
    m_shadowedAction->setEnabled(open);
}

void FindWindow::showStatus()
{
    // The line is written anew from here, so the note of the last rip must not be added to a later
    // message.
    m_ripNote.clear();
    if (m_compare->isOn())
        m_status->setText(m_compare->status(m_selection->statusText()));
    else
        m_status->setText(m_content->status(m_selection->statusText()));
}

void FindWindow::setArchives(std::shared_ptr<const ArchiveStack> archives)
{
    m_archives = std::move(archives);
    // The index numbers the files of the last archives and the scope is a folder of theirs, so
    // neither can be kept for the new ones.
    m_index.reset();
    m_scope = nullptr;
    m_compare->stop(); // another archive is no longer the one compared
    m_worker->drop(); // a find still running on the last archive is not shown
    m_content->stop();
    m_model->setArchives(m_archives); // which empties the selection: the actions and the status follow
    m_thumbnails->setArchives(m_archives);
    // One archive shadows nothing: its window stays as it always was.
    const bool several = m_archives && m_archives->count() > 1;
    m_shadowedAction->setVisible(several);
    m_versionsAction->setVisible(several);
    // One stack may follow another with the action already in the menu, hence the check before it
    // is added.
    if (several && !m_menu->actions().contains(m_shadowedAction))
        m_menu->addAction(m_shadowedAction);
    else if (!several)
        m_menu->removeAction(m_shadowedAction);
    // A hidden window finds nothing now: showEvent() sees that there is no index and runs the
    // query then.
    if (isVisible())
        runQuery();
}

void FindWindow::findIn(const DirectoryNode *scope)
{
    if (!m_archives)
        return;
    // The root is level 0 and counts as no scope, so that the whole archive is null however it was
    // asked for.
    const DirectoryNode *wanted = scope && scope->level() > 0 ? scope : nullptr;
    // Asking for the same folder again, once a find has made the index, only brings the window
    // forward with its rows as they are.
    const bool again = wanted != m_scope || !m_index;
    m_scope = wanted;
    if (again)
        runQuery();
    show();
    raise();
    activateWindow();
    m_query->takeFocus(Qt::OtherFocusReason);
}

void FindWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The rows are out of date when no find has run since the archives changed, when the model was
    // emptied or has no answer yet, or when a content find was cut short. Otherwise the window
    // opens again with what it showed before.
    if (m_archives && (!m_index || !m_model->fileIndex() || m_content->wasCut()))
        runQuery();
}

void FindWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Closed, not minimized: nobody waits for the bytes any more.
    if (!event->spontaneous()) {
        m_content->stop();
        // The window no longer counts as visible here, so stopComparing() runs no query; it leaves
        // the model without an index, and the next showEvent() finds anew.
        if (m_compare->isOn())
            stopComparing();
    }
}

// While a rip runs, ripping, saving pictures and dragging out are off; finding and playing go on.
void FindWindow::setRipping(bool ripping)
{
    m_ripping = ripping;
    updateActions();
}

// Null turns sounds off: Space goes back to selecting, and playCurrent() does nothing.
void FindWindow::setPlayer(SoundPlayer *player)
{
    m_player = player;
    m_results->setPlaysSounds(player != nullptr);
}

QString FindWindow::statusText() const
{
    return m_status->text();
}

void FindWindow::showMessage(const QString &text)
{
    // The note goes after each text shown until showStatus() clears it, so the later messages of a
    // rip do not wipe out what was left out.
    m_status->setText(text + m_ripNote);
}

bool FindWindow::isFinding() const
{
    // The contents may still be searched after the worker has told its files, so the results are
    // complete only when all three are at rest.
    return m_worker->isFinding() || m_content->isSearching() || m_compare->isComparing();
}

void FindWindow::compareWith(const QString &oldPath)
{
    // Only a single archive can be compared, not a stack, and an empty path leaves everything as
    // it was.
    if (!m_archives || m_archives->count() > 1 || oldPath.isEmpty())
        return;
    // A find or a content search still under way is ended first, so that its rows do not come in
    // over those of the comparison.
    m_worker->drop();
    m_content->stop();
    // The comparison needs the index at once, and no find may have made it yet. Later finds use
    // the same one.
    if (!m_index)
        m_index = std::make_shared<const FileIndex>(m_archives->sharedTree());
    m_compare->start(oldPath, m_archives, m_index);
    // A content query looks at the files of one archive; a comparison at two.
    m_content->bar()->hide();
    setWindowTitle(m_compare->caption()->text());
    show();
    raise();
    activateWindow();
    runQuery();
    m_query->takeFocus(Qt::OtherFocusReason);
}

bool FindWindow::isComparing() const
{
    return m_compare->isOn();
}

// Takes back what compareWith() changed, the content bar and the title, and empties the model. A
// model without an index is also what showEvent() looks for, so a hidden window finds anew when it
// is next opened.
void FindWindow::stopComparing()
{
    m_compare->stop();
    m_content->bar()->show();
    setWindowTitle(QStringLiteral("Find in Archive"));
    m_model->setResults(nullptr, nullptr); // shown again on the next find
    if (isVisible())
        runQuery();
}

void FindWindow::restoreSettings(const Settings &settings)
{
    restoreGeometry(settings.bytes(QStringLiteral("find/geometry")));
    // The header's state holds its sort indicator as well as the widths, so restoring it asks for
    // the last order again. With no archive open that only sets m_order, as runQuery() returns at
    // once.
    m_results->list()->horizontalHeader()->restoreState(settings.bytes(QStringLiteral("find/columns")));
    m_thumbnailsAction->setChecked(settings.flag(QStringLiteral("find/thumbnails"), false));
    m_shadowedAction->setChecked(settings.flag(QStringLiteral("find/shadowed"), false));
}

// Writes the four keys that restoreSettings() reads; a name changed in one must be changed in the
// other, or the setting is lost.
void FindWindow::saveSettings(Settings &settings) const
{
    settings.setBytes(QStringLiteral("find/geometry"), saveGeometry());
    settings.setBytes(QStringLiteral("find/columns"), m_results->list()->horizontalHeader()->saveState());
    settings.setFlag(QStringLiteral("find/thumbnails"), m_thumbnailsAction->isChecked());
    settings.setFlag(QStringLiteral("find/shadowed"), m_shadowedAction->isChecked());
}

// Asks for results that fit the query, scope and order as they are now. The worker's answer comes
// later by found(), so the model still holds the earlier rows when this returns.
void FindWindow::runQuery()
{
    if (!m_archives)
        return;
    if (m_compare->isOn()) {
        // A comparison is given the text alone: the scope and m_order play no part in it, as its
        // rows have an order of their own.
        m_compare->show(m_query->text());
        showStatus();
        return;
    }
    // When the content bar's part does not allow a find, one already running is dropped too, so
    // that its rows do not turn up late under a status that speaks of something else.
    if (!m_content->prepare()) {
        m_worker->drop();
        showStatus();
        return;
    }
    // Made once for the archives and used again by each later find, so a keystroke does not pay
    // for it.
    if (!m_index)
        m_index = std::make_shared<const FileIndex>(m_archives->sharedTree());
    // The check may stay on from an earlier stack while the action is hidden, so the number of
    // archives is asked as well. The stack itself is what asks the worker for shadowed versions;
    // null asks for none.
    const bool shadowed = m_archives->count() > 1 && m_shadowedAction->isChecked();
    m_worker->find({m_index, m_query->text().toStdString(), m_scope, m_order, shadowed ? m_archives : nullptr});
}

std::optional<EntryRef> FindWindow::currentEntry() const
{
    return m_archives ? m_selection->shownEntry() : std::nullopt;
}

std::optional<std::pair<std::int64_t, std::int64_t>> FindWindow::currentMatch() const
{
    // Goes by the same row as currentEntry(), so that the match belongs to the file that is shown.
    return m_archives ? m_content->matchAt(m_selection->shownRow()) : std::nullopt;
}

// Unlike currentEntry() this follows the current row even when it is not selected, which lets it
// name a shadowed version. With 10 file rows and 3 shadowed ones, row 9 is a file, row 12 a
// shadowed version and row 13 past the end. hasFile() is asked only of the file rows, and a
// deleted file gives nothing.
std::optional<VersionedPath> FindWindow::currentPath() const
{
    const QModelIndex current = m_results->selection()->currentIndex();
    if (!m_archives || !m_model->fileIndex() || !current.isValid() || current.row() >= m_model->rowCount()
        || (current.row() < m_model->fileRowCount() && !m_model->hasFile(current.row())))
        return std::nullopt;
    if (current.row() < m_model->fileRowCount())
        return VersionedPath::of(m_model->entryAt(current.row()));
    return VersionedPath::of(*m_archives, m_model->shadowedAt(current.row()));
}

void FindWindow::showSelectedInTree()
{
    if (const std::optional<EntryRef> entry = m_selection->shownEntry())
        emit showInTree(*entry);
}

void FindWindow::ripSelected(BulkPlan::Pictures pictures, bool askFolder)
{
    // A selection of deleted files alone ends here, as files() does not count them.
    if (!m_archives || m_ripping || m_selection->files() == 0)
        return;
    const int deleted = m_selection->deleted();
    emit ripRequested(m_selection->entries(), pictures, askFolder);
    // After the rip's first text, which showMessage() gives.
    m_ripNote = deleted == 0 ? QString()
                             : QStringLiteral("; %1 left out: deleted, nothing to rip")
                                   .arg(counted(deleted, "selected file", "selected files"));
    if (!m_ripNote.isEmpty())
        m_status->setText(m_status->text() + m_ripNote);
}

void FindWindow::playCurrent(bool fromStart)
{
    // Plays the file of the current row, selected or not. The menu's Play passes true for
    // fromStart and Space false.
    if (const EntryRecord *entry = m_selection->currentFile(); m_player && entry)
        m_player->toggle(m_archives->sharedArchive(entry->archive), *entry, fromStart);
}

void FindWindow::showMenu(const QPoint &globalPos)
{
    updateActions();
    const std::optional<VersionedPath> path = currentPath();
    // Judged only as the menu opens, since updateActions() leaves this action alone. Without
    // archives there is no path, so the stack is not looked at.
    m_versionsAction->setEnabled(path && path->hasVersions(*m_archives));
    const EntryRecord *entry = m_selection->currentFile();
    m_soundItems->placeIn(m_menu, m_viewSeparator, m_player && entry && isSound(m_archives->archiveOf(*entry), *entry),
                          m_player && m_player->isPlaying());
    // Returns at once, unlike exec(), so finds and sounds go on while the menu is open.
    m_menu->popup(globalPos);
}

} // namespace quarn
