/*
 * Runs finds over the open archives and shows their results as a list or as a grid of thumbnails,
 * two views that share one model and one selection. Changes to the query, scope, order or stack
 * lead to runQuery(), which passes them to the worker and keeps the ticket it gets; showFound()
 * drops an answer with another ticket, so a slow earlier find cannot replace a later one. New
 * results reset the model, and the reset has countSelection() refresh the totals, the actions and
 * the status line. The index is made by the first query after setArchives(), so a null m_index
 * means that nothing has been asked of this stack yet.
 */
#include "ui/findwindow.h"

#include "archive/directorytree.h"
#include "archive/archivestack.h"
#include "export/exportentry.h"
#include "preview/textureimage.h"
#include "sound/sounddecoder.h"
#include "ui/application.h"
#include "ui/dragexporter.h"
#include "ui/findresultsmodel.h"
#include "ui/findworker.h"
#include "ui/settings.h"
#include "ui/icons.h"
#include "ui/plaintextdelegate.h"
#include "ui/soundmenuitems.h"
#include "ui/soundplayer.h"
#include "ui/statuslabel.h"
#include "ui/thumbnailcache.h"
#include "ui/thumbnaildelegate.h"
#include "ui/uitext.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace quarn {

namespace {

// The rows a selection covers, each once, in order.
std::vector<std::pair<int, int>> selectedRows(const QItemSelection &selection)
{
    std::vector<std::pair<int, int>> rows;
    // The columns are left out, so a range counts for its rows however wide it is.
    for (const QItemSelectionRange &range : selection)
        rows.emplace_back(range.top(), range.bottom());
    // Sorted by first row, a range can only touch or overlap the last merged one, so a single pass
    // is enough.
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &[top, bottom] : rows) {
        // The + 1 joins neighbours as well as overlaps: (0, 4) and (5, 9) become (0, 9). The max()
        // keeps a range that lies inside another from shortening it: (0, 9) and (2, 3) stay (0,
        // 9).
        if (!merged.empty() && top <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, bottom);
        else
            merged.emplace_back(top, bottom);
    }
    return merged;
}

} // namespace

FindWindow::FindWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Find in Archive"));
    setWindowIcon(applicationIcon());
    // The main window's closing ends the program, whether or not this is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The controls come first: the layout, updateActions() and showStatus() all use the widgets
    // and actions made here.
    createControls();
    createLayout();
    updateActions();
    showStatus();
}

FindWindow::~FindWindow()
{
    // The views go before the model they look at.
    m_rows->setModel(nullptr);
    m_grid->setModel(nullptr);
}

void FindWindow::createControls()
{
    // Made before the model, whose constructor connects to it.
    m_thumbnails = new ThumbnailCache(this);
    m_model = new FindResultsModel(m_thumbnails, this);
    m_model->setDragSource([this](const std::vector<EntryRef> &entries) {
        // Evaluated when a drag begins, not now, so it sees the stack of that moment. The null
        // given while a rip runs, or with no archive open, stops the drag.
        return m_archives && !m_ripping ? DragExporter::entries(m_archives, entries, this) : nullptr;
    });
    m_worker = new FindWorker(this);

    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("FindQuery"));
    m_query->setAccessibleName(QStringLiteral("Find"));
    m_query->setPlaceholderText(QStringLiteral("Name or pattern, e.g. brick or *.WAV"));
    m_query->setClearButtonEnabled(true);
    // Qt makes the clear button as a child of the field when it is enabled, so it can only be
    // found and named after the line above.
    for (QToolButton *clear : m_query->findChildren<QToolButton *>())
        clear->setAccessibleName(QStringLiteral("Clear"));
    m_query->setMaxLength(4096);
    m_query->installEventFilter(this);

    m_rows = new QTableView(this);
    m_rows->setObjectName(QStringLiteral("FindResults"));
    m_rows->setItemDelegate(new PlainTextDelegate(m_rows));
    m_rows->setAccessibleName(QStringLiteral("Results"));
    m_rows->setShowGrid(false);
    m_rows->setWordWrap(false);
    // Tab then leaves the table for the next control instead of walking through its cells.
    m_rows->setTabKeyNavigation(false);
    m_rows->verticalHeader()->hide();
    // One fixed height for all rows means that the table need not measure them, which counts with
    // a million results.
    m_rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_rows->verticalHeader()->setDefaultSectionSize(m_rows->fontMetrics().height() + 4);
    m_rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setIconSize(QSize(16, 16));
    m_rows->setTextElideMode(Qt::ElideMiddle);
    m_rows->setModel(m_model);
    QHeaderView *header = m_rows->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->resizeSection(FindResultsModel::NameColumn, 200);
    header->setSectionResizeMode(FindResultsModel::FolderColumn, QHeaderView::Stretch);
    header->resizeSection(FindResultsModel::SizeColumn, 80);
    header->resizeSection(FindResultsModel::TypeColumn, 60);
    // The archive's order until a header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once, by the indicator set just above. The model's sortRequested
    // is connected further down, so no find starts from it here.
    m_rows->setSortingEnabled(true);

    m_grid = new QListView(this);
    m_grid->setObjectName(QStringLiteral("FindThumbnails"));
    m_grid->setAccessibleName(QStringLiteral("Results"));
    m_grid->setAccessibleDescription(QStringLiteral("Thumbnails"));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setMovement(QListView::Static);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setUniformItemSizes(true);
    // A million results are laid out a slice at a time, the event loop
    // going on between the slices.
    m_grid->setLayoutMode(QListView::Batched);
    m_grid->setBatchSize(4096);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows); // whole rows, as the list shows them
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *delegate = new ThumbnailDelegate(m_grid);
    m_grid->setItemDelegate(delegate);
    m_grid->setGridSize(delegate->cellSize(m_grid->font()));
    // Being given no model still gives the grid a selection model of its own, which
    // showGridResults() later replaces.
    m_grid->setModel(nullptr); // until it shows the results

    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_rows), static_cast<QAbstractItemView *>(m_grid)}) {
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setDefaultDropAction(Qt::CopyAction);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Sends the view's keys through eventFilter() to filterResultsKey() before the view acts
        // on them.
        view->installEventFilter(this);
        // For a scrolling view the position comes in the viewport's coordinates, so it is the
        // viewport that maps it to the screen.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &at) { showMenu(view->viewport()->mapToGlobal(at)); });
        connect(view, &QAbstractItemView::doubleClicked, this, &FindWindow::showSelectedInTree);
    }

    m_views = new QStackedWidget(this);
    m_views->addWidget(m_rows);
    m_views->addWidget(m_grid);

    m_status = new StatusLabel(QString(), this);
    m_status->setObjectName(QStringLiteral("FindStatus"));

    m_ripAction = new QAction(icon(Icon::Rip), QStringLiteral("Rip Selected"), this);
    m_ripAction->setObjectName(QStringLiteral("RipSelectedAction"));
    m_ripAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_picturesAction = new QAction(icon(Icon::Figure), QStringLiteral("Save Pictures as PNG"), this);
    m_picturesAction->setObjectName(QStringLiteral("SavePicturesAction"));
    m_showInTreeAction = new QAction(icon(Icon::Books), QStringLiteral("Show in Tree"), this);
    m_showInTreeAction->setObjectName(QStringLiteral("ShowInTreeAction"));
    m_thumbnailsAction = new QAction(QStringLiteral("Thumbnails"), this);
    m_thumbnailsAction->setObjectName(QStringLiteral("ThumbnailsAction"));
    m_thumbnailsAction->setCheckable(true);
    m_thumbnailsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_shadowedAction = new QAction(QStringLiteral("Show Shadowed"), this);
    m_shadowedAction->setObjectName(QStringLiteral("ShowShadowedAction"));
    m_shadowedAction->setCheckable(true);
    m_shadowedAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_shadowedAction->setVisible(false);
    m_findAction = new QAction(QStringLiteral("Find"), this);
    m_findAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // A shortcut works only for an action that belongs to a widget, and this one is in no toolbar
    // or menu.
    addAction(m_findAction);
    connect(m_ripAction, &QAction::triggered, this, [this] { ripSelected(BulkPlan::Pictures::None); });
    connect(m_picturesAction, &QAction::triggered, this, [this] { ripSelected(BulkPlan::Pictures::Only); });
    connect(m_showInTreeAction, &QAction::triggered, this, &FindWindow::showSelectedInTree);
    connect(m_thumbnailsAction, &QAction::toggled, this, &FindWindow::showThumbnails);
    connect(m_shadowedAction, &QAction::toggled, this, [this] {
        // Before the first find there is nothing to repeat: a setting restored early takes effect
        // when runQuery() first runs, as it reads the action's state.
        if (m_index)
            runQuery();
    });
    connect(m_findAction, &QAction::triggered, this, [this] {
        m_query->setFocus(Qt::ShortcutFocusReason);
        m_query->selectAll();
    });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("FindMenu"));
    m_menu->addAction(m_showInTreeAction);
    m_menu->addAction(m_ripAction);
    m_menu->addAction(m_picturesAction);
    m_viewSeparator = m_menu->addSeparator();
    m_menu->addAction(m_thumbnailsAction);
    m_soundItems = new SoundMenuItems(this);
    connect(m_soundItems->play(), &QAction::triggered, this, [this] { runCommand([this] { playCurrent(true); }); });
    connect(m_soundItems->stop(), &QAction::triggered, this, [this] {
        if (m_player)
            m_player->stop();
    });

    // The selection's totals once the selection has settled for this turn
    // of the event loop: Ctrl+A over a million rows is counted once.
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(0);
    connect(m_selectionTimer, &QTimer::timeout, this, &FindWindow::countSelection);
    // This is the table's own selection model, which the grid borrows while it shows the results,
    // so one connection covers both views. It has to follow the table's setModel(), which makes
    // that selection model.
    connect(m_rows->selectionModel(), &QItemSelectionModel::selectionChanged, m_selectionTimer,
            qOverload<>(&QTimer::start));
    // A reset clears the selection without selectionChanged, so the timer would not start and the
    // totals of the old rows would stay.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FindWindow::countSelection);

    connect(m_query, &QLineEdit::textChanged, this, &FindWindow::runQuery);
    connect(m_model, &FindResultsModel::sortRequested, this, &FindWindow::sortBy);
    connect(m_worker, &FindWorker::found, this, &FindWindow::showFound);
    connect(m_worker, &FindWorker::failed, this, [this](std::uint64_t ticket, const QString &message) {
        // The failure of a find that has since been replaced is no news, just as its results would
        // not be.
        if (ticket == m_ticket)
            m_status->setText(QStringLiteral("The find failed: ") + message);
    });
    connect(m_thumbnails, &ThumbnailCache::failed, m_status, &StatusLabel::setText);
}

void FindWindow::createLayout()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("FindToolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const std::pair<QAction *, const char *> buttons[] = {
        {m_ripAction, "RipSelectedButton"},
        {m_picturesAction, "SavePicturesButton"},
        {m_showInTreeAction, "ShowInTreeButton"},
        {m_thumbnailsAction, "ThumbnailsButton"},
        {m_shadowedAction, "ShowShadowedButton"},
    };
    for (const auto &[action, name] : buttons) {
        m_toolBar->addAction(action);
        // The button exists only once the action has been added, so its name cannot be set
        // earlier.
        m_toolBar->widgetForAction(action)->setObjectName(QLatin1String(name));
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_query);
    // The stretch gives the views all the height that the other controls leave when the window
    // grows.
    layout->addWidget(m_views, 1);
    layout->addWidget(m_status);
    setTabOrder(m_query, m_rows);
    setTabOrder(m_rows, m_grid);
    resize(680, 440);
}

void FindWindow::updateActions()
{
    const bool open = m_archives != nullptr;
    m_query->setEnabled(open);
    m_views->setEnabled(open);
    // A running rip holds back only the two actions that would start another; finding and showing
    // in the tree go on.
    const bool canRip = open && !m_ripping;
    // The totals are those countSelection() took last, so no row is visited here. Ten selected
    // files with no texture among them enable ripping but not saving pictures.
    m_ripAction->setEnabled(canRip && m_selection.files > 0);
    m_picturesAction->setEnabled(canRip && m_selection.textures > 0);
    m_showInTreeAction->setEnabled(open && m_selection.files > 0);
    m_thumbnailsAction->setEnabled(open);
    m_shadowedAction->setEnabled(open);
}

void FindWindow::setArchives(std::shared_ptr<const ArchiveStack> archives)
{
    m_archives = std::move(archives);
    // Null has runQuery() build a new index from the new stack's tree.
    m_index.reset();
    // A bare pointer keeps no node alive, so the scope is dropped along with the stack it was
    // chosen in.
    m_scope = nullptr;
    m_ticket = m_shownTicket = 0; // a find still running on the last archive is not shown
    m_model->setArchives(m_archives);
    m_thumbnails->setArchives(m_archives);
    // One archive shadows nothing: its window stays as it always was.
    const bool several = m_archives && m_archives->count() > 1;
    m_shadowedAction->setVisible(several);
    if (several && !m_menu->actions().contains(m_shadowedAction))
        m_menu->addAction(m_shadowedAction);
    else if (!several)
        m_menu->removeAction(m_shadowedAction);
    QHeaderView *header = m_rows->horizontalHeader();
    // With one archive left, an order by archive loses its column. Clearing the indicator makes
    // the table sort by -1, which reaches sortBy() as the archive's own order.
    if (several)
        header->resizeSection(FindResultsModel::ArchiveColumn, 100); // an archive's file name; the folder keeps its room
    else if (m_order.key == FileIndex::SortKey::Source)
        header->setSortIndicator(-1, Qt::AscendingOrder);
    updateActions();
    showStatus();
    // A hidden window puts the find off: m_index stays null, and showEvent() takes that as the
    // sign to run it.
    if (isVisible())
        runQuery();
}

void FindWindow::findIn(const DirectoryNode *scope)
{
    if (!m_archives)
        return;
    // The root and no scope at all both mean every file. Turning both into null lets the
    // comparison below see them as the same.
    const DirectoryNode *wanted = scope && scope->level() > 0 ? scope : nullptr;
    // Opening the window again on the same scope keeps the results it has. A new scope, or no find
    // so far on this stack, needs a query.
    const bool again = wanted != m_scope || !m_index;
    m_scope = wanted;
    if (again)
        runQuery();
    // Shown after the query, which has set m_index by now, so showEvent() does not start a second
    // find.
    show();
    raise();
    activateWindow();
    m_query->setFocus(Qt::OtherFocusReason);
    m_query->selectAll();
}

void FindWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding took the results away from the grid; it gets them back only when it is the view in
    // use.
    showGridResults(m_thumbnailsAction->isChecked());
    if (m_archives && !m_index)
        runQuery();
}

void FindWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    showGridResults(false);
}

void FindWindow::setRipping(bool ripping)
{
    m_ripping = ripping;
    updateActions();
}

void FindWindow::showMessage(const QString &text)
{
    // The text stays until showStatus() next writes its own, as it does when results arrive or the
    // selection is counted.
    m_status->setText(text);
}

void FindWindow::restoreSettings(const Settings &settings)
{
    restoreGeometry(settings.bytes(QStringLiteral("find/geometry")));
    // The header's state includes its sort indicator, so the saved order comes back by way of the
    // model's sort() and sortBy(). With no archive open runQuery() returns at once, and the order
    // waits in m_order for the first find.
    m_rows->horizontalHeader()->restoreState(settings.bytes(QStringLiteral("find/columns")));
    m_thumbnailsAction->setChecked(settings.flag(QStringLiteral("find/thumbnails"), false));
    m_shadowedAction->setChecked(settings.flag(QStringLiteral("find/shadowed"), false));
}

void FindWindow::saveSettings(Settings &settings) const
{
    settings.setBytes(QStringLiteral("find/geometry"), saveGeometry());
    settings.setBytes(QStringLiteral("find/columns"), m_rows->horizontalHeader()->saveState());
    settings.setFlag(QStringLiteral("find/thumbnails"), m_thumbnailsAction->isChecked());
    settings.setFlag(QStringLiteral("find/shadowed"), m_shadowedAction->isChecked());
}

QString FindWindow::statusText() const
{
    return m_status->text();
}

void FindWindow::runQuery()
{
    if (!m_archives)
        return;
    // Built once for a stack and then shared with the worker and the model, so further queries
    // pass on just a pointer.
    if (!m_index)
        m_index = std::make_shared<const FileIndex>(m_archives->sharedTree());
    // Each call makes the last ticket stale. Typing "brick" letter by letter asks for five finds,
    // and only the answer to the fifth is shown if the others come in later than it was asked for.
    // The null stack tells the find to leave out shadowed versions.
    m_ticket = m_worker->find(
        {m_index, m_query->text().toStdString(), m_scope, m_order, showsShadowed() ? m_archives : nullptr});
}

bool FindWindow::showsShadowed() const
{
    // The action keeps its check when it is hidden, as it is for a single archive, so the check
    // alone does not decide.
    return m_archives && m_archives->count() > 1 && m_shadowedAction->isChecked();
}

void FindWindow::sortBy(FileIndex::Order order)
{
    m_order = order;
    runQuery();
}

void FindWindow::showFound(std::uint64_t ticket, std::shared_ptr<const FileIndex> index,
                           std::shared_ptr<const std::vector<std::uint32_t>> numbers,
                           std::shared_ptr<const std::vector<std::uint32_t>> shadowed)
{
    if (ticket != m_ticket)
        return;
    m_shownTicket = ticket;
    // The index comes back with the numbers found in it, so the rows are read through the same
    // index that numbered them.
    m_model->setResults(std::move(index), std::move(numbers), std::move(shadowed));
    showStatus();
}

void FindWindow::countSelection()
{
    // Counted afresh each time rather than adjusted by what changed. Two files of 100 and 200
    // bytes, one of them a DTX texture, give 2 files, 300 bytes and 1 texture.
    m_selection = {};
    if (m_model->fileIndex()) {
        for (const auto &[top, bottom] : selectedFileRows())
            for (int row = top; row <= bottom; ++row) {
                const EntryRecord &entry = m_model->entryAt(row).entry();
                ++m_selection.files;
                m_selection.bytes += entry.size;
                m_selection.textures += isDtxTexture(entry) ? 1 : 0;
            }
    }
    updateActions();
    showStatus();
}

void FindWindow::showStatus()
{
    if (!m_archives) {
        m_status->setText(QStringLiteral("No archive is open"));
        return;
    }
    // The total is of the files in the scope, not of the matches: 12 found in a folder of 340
    // reads "12 of 340 files".
    const int total = m_index ? m_index->fileCount(m_scope) : 0;
    QString text = QStringLiteral("%1 of %2").arg(groupedNumber(m_model->fileRowCount()), counted(total, "file", "files"));
    if (m_scope) {
        // findIn() keeps the root out of m_scope, which is why the closing slash is cut here
        // without a test for an empty path.
        const std::string folder = mirroredFolder(*m_scope).path;
        text += QStringLiteral(" in ") + QString::fromStdString(folder.substr(0, folder.size() - 1));
    }
    if (showsShadowed())
        text += QStringLiteral("; ") + counted(m_model->shadowedRowCount(), "shadowed version", "shadowed versions");
    if (m_selection.files > 0)
        text += QStringLiteral("; %1 selected, %2").arg(groupedNumber(m_selection.files), sizeText(m_selection.bytes));
    m_status->setText(text);
}

QAbstractItemView *FindWindow::shownView() const
{
    // The action's check is the only record of which view is in use. It has already changed when
    // toggled() calls showThumbnails(), so there this gives the view to switch to.
    return m_thumbnailsAction->isChecked() ? static_cast<QAbstractItemView *>(m_grid) : m_rows;
}

void FindWindow::showThumbnails(bool on)
{
    // The grid needs the results before the switch, as the code below looks for its current row
    // and scrolls to it. In a hidden window this is left to showEvent().
    if (on && isVisible())
        showGridResults(true);
    QAbstractItemView *from = on ? static_cast<QAbstractItemView *>(m_rows) : m_grid;
    QAbstractItemView *to = shownView();
    // Asked before the switch, because hiding the old view takes the focus from it.
    const bool focused = from->hasFocus();
    m_views->setCurrentWidget(to);
    if (focused)
        to->setFocus(Qt::OtherFocusReason);
    if (to->currentIndex().isValid())
        to->scrollTo(to->currentIndex());
    // Taken away only after the switch, when the grid is out of sight and the list has the focus
    // and the current row.
    if (!on)
        showGridResults(false);
}

void FindWindow::showGridResults(bool shown)
{
    // A grid given the results lays out every one of them, a million in a
    // large archive, even where nobody sees it: when the results change
    // behind a list, or the window closes.
    if (!shown) {
        // Qt then gives the grid a new, empty selection model and does not delete the one it had,
        // which is the table's and still in use.
        m_grid->setModel(nullptr);
        return;
    }
    // More than a shortcut: a grid that already has the results uses the table's selection model,
    // and going on would delete that one as the empty one.
    if (m_grid->model() == m_model)
        return;
    // setModel() and setSelectionModel() leave the earlier selection model to the caller. Two are
    // left over here, the empty grid's and the one just made for the results, and both can go once
    // the shared one is in place.
    QItemSelectionModel *empty = m_grid->selectionModel();
    m_grid->setModel(m_model);
    // Both views show the same selection.
    QItemSelectionModel *own = m_grid->selectionModel();
    m_grid->setSelectionModel(m_rows->selectionModel());
    delete own;
    delete empty;
}

void FindWindow::showSelectedInTree()
{
    // The current row wins if it is selected, otherwise the first selected one: with rows 2 to 4
    // selected and the current row at 7, row 2 is shown.
    QModelIndex at = shownView()->currentIndex();
    if (!at.isValid() || !m_rows->selectionModel()->isRowSelected(at.row(), {})) {
        const auto rows = selectedFileRows();
        if (rows.empty())
            return;
        at = m_model->index(rows.front().first, 0);
    }
    emit showInTree(m_model->entryAt(at.row()));
}

std::vector<EntryRef> FindWindow::selectedEntries() const
{
    std::vector<std::uint32_t> numbers;
    for (const auto &[top, bottom] : selectedFileRows())
        for (int row = top; row <= bottom; ++row)
            numbers.push_back(m_model->numberAt(row));
    // Puts the files in the index's order whatever the list is sorted by: rows holding files 9, 4
    // and 7 give 4, 7, 9.
    std::sort(numbers.begin(), numbers.end());
    std::vector<EntryRef> entries;
    entries.reserve(numbers.size());
    for (const std::uint32_t number : numbers)
        entries.push_back(m_model->fileIndex()->at(number));
    return entries;
}

void FindWindow::ripSelected(BulkPlan::Pictures pictures)
{
    if (!m_archives || m_ripping || m_selection.files == 0)
        return;
    emit ripRequested(selectedEntries(), pictures);
}

const EntryRecord *FindWindow::currentEntry() const
{
    // Null for a shadowed row as well, whose number would lie past the end of the files' list.
    // What is returned points at the record and is no copy, so it is for use at once, before the
    // results change.
    const QModelIndex at = shownView()->currentIndex();
    return m_archives && m_model->fileIndex() && at.isValid() && at.row() < m_model->fileRowCount()
               ? &m_model->entryAt(at.row()).entry()
               : nullptr;
}

std::vector<std::pair<int, int>> FindWindow::selectedFileRows() const
{
    // A range selected whole (Ctrl+A) runs on over the shadowed rows after
    // the files, though none of them can be selected.
    auto rows = selectedRows(m_rows->selectionModel()->selection());
    // With 10 files the last row is 9: a run of 0 to 14 is cut to 0 to 9, and one of 11 to 12
    // goes. With no files it is -1, and every run goes.
    const int last = m_model->fileRowCount() - 1;
    // Removed before the cut below, which would otherwise turn a run of 11 to 12 into 11 to 9.
    std::erase_if(rows, [last](const std::pair<int, int> &run) { return run.first > last; });
    for (auto &run : rows)
        run.second = std::min(run.second, last);
    return rows;
}

void FindWindow::playCurrent(bool fromStart)
{
    // An entry is found only while a stack is open, so m_archives needs no test of its own.
    if (const EntryRecord *entry = currentEntry(); m_player && entry)
        m_player->toggle(m_archives->sharedArchive(entry->archive), *entry, fromStart);
}

void FindWindow::showMenu(const QPoint &globalPos)
{
    updateActions();
    const EntryRecord *entry = currentEntry();
    // The entry is tested before m_archives is read, for the same reason as in playCurrent(). The
    // separator marks where the sound items belong in the menu.
    m_soundItems->placeIn(m_menu, m_viewSeparator, m_player && entry && isSound(m_archives->archiveOf(*entry), *entry),
                          m_player && m_player->isPlaying());
    m_menu->popup(globalPos);
}

bool FindWindow::filterQueryKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Escape goes back one step at a time: from the results to the query, as filterResultsKey()
    // does it, and from here out of the window.
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key->key() != Qt::Key_Down && key->key() != Qt::Key_PageDown)
        return false;
    // Into the results, on the first row when none is current.
    QAbstractItemView *view = shownView();
    // A row that is already current is kept, so going back and forth between query and results
    // does not lose the place.
    if (!view->currentIndex().isValid() && m_model->rowCount() > 0)
        view->selectionModel()->setCurrentIndex(m_model->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->setFocus(Qt::TabFocusReason);
    return true;
}

bool FindWindow::filterResultsKey(QAbstractItemView *view, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        m_query->setFocus(Qt::TabFocusReason);
        m_query->selectAll();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        showSelectedInTree();
        return true;
    }
    // Space plays the current result, and stops it when it plays, as a
    // file manager's quick look does.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && m_player) {
        // A held Space must not switch the sound on and off with each repeat. The repeats are
        // still taken, or the view would act on them.
        if (!key->isAutoRepeat())
            runCommand([this] { playCurrent(false); });
        return true;
    }
    if (opensContextMenu(key)) {
        // With no current row the rectangle is invalid, and the menu opens at the viewport's top
        // left corner instead.
        const QRect place = view->visualRect(view->currentIndex());
        showMenu(view->viewport()->mapToGlobal(place.isValid() ? place.bottomLeft() : QPoint(0, 0)));
        return true;
    }
    return false;
}

bool FindWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A filter returns true for a key it has used up, which then does not reach the widget.
    // Whatever it leaves goes on to the base class and the widget's usual handling.
    if (watched == m_query && filterQueryKey(event))
        return true;
    if (watched == m_rows && filterResultsKey(m_rows, event))
        return true;
    if (watched == m_grid && filterResultsKey(m_grid, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace quarn
