#include "ui/quarnrip.h"

#include "export/exportentry.h"
#include "preview/rezinfo.h"
#include "ui/directorymodel.h"
#include "ui/filelistmodel.h"
#include "ui/imagelists.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace quarn {

TRipperUI *RipperUI = nullptr;

namespace {

// The application-wide hourglass for as long as the object lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// What an export shows while it runs: its target in the status line, and
// the hourglass while it copies.
class WindowExportFeedback : public ExportFeedback {
public:
    explicit WindowExportFeedback(QLabel *status)
        : m_status(status)
    {
    }
    ~WindowExportFeedback() override
    {
        if (m_busy)
            QApplication::restoreOverrideCursor();
    }
    void setStatusText(const std::string &text) override { m_status->setText(QString::fromStdString(text)); }
    void setBusy(bool busy) override
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

private:
    QLabel *m_status;
    bool m_busy = false;
};

// Windows' report-style controls hide their selection while they lack the
// focus; without this, Qt would only grey it.
void hideSelectionWithoutFocus(QTreeView *view)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    view->setPalette(palette);
}

QToolButton *toolButton(QWidget *parent, const char *name, const QIcon &icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(23, 22);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    return button;
}

} // namespace

TRipperUI::TRipperUI(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("RipperUI"));
    setWindowTitle(QStringLiteral("Quarn Ripper"));
    setWindowIcon(applicationIcon());
    createControls();
    createLayout();
    FormCreate();
}

TRipperUI::~TRipperUI()
{
    // The views go before the models and the tree they look at.
    delete InfoWin;
    InfoWin = nullptr;
    ChunkTree->setModel(nullptr);
    ListView->setModel(nullptr);
    delete m_treeModel;
}

void TRipperUI::createControls()
{
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Open a Quarn REZ file"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog); // for the read-only box
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({QStringLiteral("Quarn REZ (*.rez)"), QStringLiteral("All Files (*)")});
    OpenDialog1->setDefaultSuffix(QStringLiteral("rez"));
    m_readOnlyBox = new QCheckBox(QStringLiteral("Open as &read-only"), OpenDialog1);
    m_readOnlyBox->setObjectName(QStringLiteral("ReadOnlyBox"));
    if (auto *grid = qobject_cast<QGridLayout *>(OpenDialog1->layout()))
        grid->addWidget(m_readOnlyBox, grid->rowCount(), 0, 1, grid->columnCount());

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setFixedHeight(33);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ImageList1 = toolBarImages();

    OpenButton = toolButton(ToolBar1, "OpenButton", ImageList1.value(0), {});
    ToolButton2 = new QWidget(ToolBar1);
    ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
    ToolButton2->setFixedWidth(8);
    RipButton = toolButton(ToolBar1, "RipButton", ImageList1.value(2), QStringLiteral("Rip It!"));
    RipButton->setEnabled(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(20);
    // A permanent label: tool buttons' status tips would wipe a temporary message.
    m_statusLabel = new QLabel(QStringLiteral("Wendrik's Quarn Ripper. Ripping into `99 !!!"), StatusBar1);
    m_statusLabel->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addPermanentWidget(m_statusLabel, 1);

    ImageList2 = treeAndListImages();
    ChunkTree = new QTreeView(this);
    ChunkTree->setObjectName(QStringLiteral("ChunkTree"));
    ChunkTree->setHeaderHidden(true);
    ChunkTree->setIndentation(19);
    ChunkTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChunkTree->setSelectionMode(QAbstractItemView::SingleSelection);
    ChunkTree->setUniformRowHeights(true);
    ChunkTree->setRootIsDecorated(true);
    ChunkTree->setSortingEnabled(false);
    ChunkTree->setIconSize(QSize(16, 16));
    ChunkTree->setTextElideMode(Qt::ElideMiddle); // the root is a whole path: keep its file name in sight
    hideSelectionWithoutFocus(ChunkTree);
    m_treeModel = new DirectoryModel(m_tree, ImageList2);
    ChunkTree->setModel(m_treeModel);

    ListView = new QTreeView(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setAllColumnsShowFocus(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSortingEnabled(false);
    ListView->setIconSize(QSize(16, 16));
    hideSelectionWithoutFocus(ListView);
    m_listModel = new FileListModel(ImageList2, this);
    ListView->setModel(m_listModel);
    ListView->header()->setSectionsClickable(false); // never sorted: a header click does nothing
    ListView->header()->setSectionsMovable(false);
    ListView->header()->setStretchLastSection(false);
    ListView->header()->resizeSection(FileListModel::NameColumn, 220);
    ListView->header()->resizeSection(FileListModel::SizeColumn, 70);
    ListView->setEnabled(false);
    ListView->installEventFilter(this);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    ExpandButton = toolButton(ToolBar1, "ExpandButton", ImageList1.value(4), QStringLiteral("Fully expand"));
    ExpandButton->setEnabled(false);

    // The debounces: a directory is listed once the tree's selection has
    // rested for 200 ms, a texture previewed once the list's for 250 ms, so
    // stepping through either with the arrow keys does no work on the way.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(250);

    connect(OpenButton, &QToolButton::clicked, this, &TRipperUI::OpenButtonClick);
    connect(RipButton, &QToolButton::clicked, this, &TRipperUI::RipButtonClick);
    connect(ExpandButton, &QToolButton::clicked, this, &TRipperUI::ExpandButtonClick);
    connect(ChunkTree->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TRipperUI::ChunkTreeChange);
    connect(Timer1, &QTimer::timeout, this, &TRipperUI::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TRipperUI::Timer2Timer);
    connect(ListView->selectionModel(), &QItemSelectionModel::currentChanged, this, &TRipperUI::ListViewChange);
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TRipperUI::ListViewChange);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &TRipperUI::ListViewChange);
}

void TRipperUI::createLayout()
{
    ToolBar1->addWidget(ToolButton2);
    ToolBar1->addWidget(OpenButton);
    ToolButton3 = ToolBar1->addSeparator();
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    ToolBar1->addWidget(RipButton);
    ToolButton5 = ToolBar1->addSeparator();
    ToolButton5->setObjectName(QStringLiteral("ToolButton5"));
    ToolBar1->addWidget(ExpandButton);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    setStatusBar(StatusBar1);

    Splitter1->addWidget(ChunkTree);
    Splitter1->addWidget(ListView);
    Splitter1->setHandleWidth(16);
    Splitter1->setChildrenCollapsible(false);
    ChunkTree->setMinimumWidth(30);
    ListView->setMinimumWidth(30);
    Splitter1->setStretchFactor(0, 0); // the list takes up every resize
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({217, 316});
    setCentralWidget(Splitter1);
    setTabOrder(ChunkTree, ListView);

    move(197, 109);
    resize(549, 402);
}

void TRipperUI::FormCreate()
{
    InfoWin = new TInfoWin(this);
    InfoWin->hide();
}

QString TRipperUI::statusText() const
{
    return m_statusLabel->text();
}

void TRipperUI::setStatusText(const QString &text)
{
    m_statusLabel->setText(text);
}

void TRipperUI::showError(const std::string &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(text), QMessageBox::Cancel,
                    this);
    box.setObjectName(QStringLiteral("NotRezMessage"));
    box.exec();
}

DirectoryNode *TRipperUI::selectedNode() const
{
    const QModelIndexList selected = ChunkTree->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : DirectoryModel::nodeOf(selected.first());
}

int TRipperUI::selectedRow() const
{
    const QModelIndexList rows = ListView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TRipperUI::OpenButtonClick()
{
    // The same preset name every time, never the file chosen last.
    OpenDialog1->selectFile(QStringLiteral("E:\\Quarn\\quarn.rez"));
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().constFirst());
    m_readOnlyBox->setChecked(true);
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
        return;
    openArchive(OpenDialog1->selectedFiles().constFirst());
}

void TRipperUI::openArchive(const QString &path)
{
    Timer1->stop(); // a directory still waiting for its listing is dropped
    BusyCursor busy;
    if (OpenArchive(QFile::encodeName(path).toStdString(), m_tree, m_archivePath, *this)) {
        ExpandButton->setEnabled(true);
        RipButton->setEnabled(true);
        ListView->setEnabled(true);
    }
}

void TRipperUI::ChunkTreeChange()
{
    Timer1->stop();
    Timer1->start();
}

void TRipperUI::ExpandButtonClick()
{
    // Qt lays out expanded nodes recursively, one native stack frame per
    // level, so a damaged archive nesting a hundred thousand levels deep
    // would overflow the stack once expanded. No real archive comes near
    // this depth; below it, every node is expanded.
    constexpr int MaxExpandedDepth = 1000;
    for (int row = 0; row < ChunkTree->model()->rowCount(); ++row)
        ChunkTree->expandRecursively(ChunkTree->model()->index(row, 0), MaxExpandedDepth);
}

void TRipperUI::Timer1Timer()
{
    Timer1->stop();
    FillFileList(selectedNode());
}

void TRipperUI::FillFileList(DirectoryNode *node)
{
    // One reset of the list model is the whole batch update.
    const bool listed = m_tree.nodeCount() > 0 && node && node == selectedNode();
    m_listModel->setEntries(listed ? node->data() : nullptr);
}

EntryRecord TRipperUI::SelectedEntry() const
{
    return selectedNode()->entries().get(selectedRow());
}

void TRipperUI::RipButtonClick()
{
    DirectoryNode *node = selectedNode();
    if (selectedRow() < 0 || !node)
        return;
    const EntryRecord entry = SelectedEntry();
    WindowExportFeedback feedback(m_statusLabel);
    // A tree left by an open that failed half-way is read from the archive
    // it came from, not from the one opened before it.
    ExportEntry(*node, entry, m_tree.sourcePath(), feedback);
}

void TRipperUI::ListViewKeyUp(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_R && (shift & Qt::ControlModifier))
        RipButtonClick();
}

void TRipperUI::ListViewChange()
{
    Timer2->stop();
    Timer2->start();
}

void TRipperUI::Timer2Timer()
{
    Timer2->stop();
    const int row = selectedRow();
    if (row < 0 || !selectedNode())
        return;
    // The row's place in the list's client area (below the header), the
    // list's place in the window, the window's place on the screen.
    const QRect rowRect = ListView->visualRect(m_listModel->index(row, 0));
    const QPoint inList = rowRect.topLeft() + QPoint(0, ListView->header()->isVisible() ? ListView->header()->height() : 0);
    const QPoint listInWindow = ListView->mapTo(this, QPoint(0, 0));
    const int y = inList.y() + listInWindow.y() + pos().y();
    const int x = inList.x() + listInWindow.x() + pos().x();
    const EntryRecord entry = SelectedEntry();
    ShowPreview(*InfoWin, entry, x, y, m_tree.sourcePath(), ListView);
}

void TRipperUI::ListViewExit()
{
    if (InfoWin)
        InfoWin->hide();
}

bool TRipperUI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Ctrl+R acts on its release; its press must not start a
            // keyboard search in the list.
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_R && (key->modifiers() & Qt::ControlModifier))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            // Holding a key repeats its release too; only the real one counts.
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat())
                ListViewKeyUp(key->key(), key->modifiers());
            break;
        }
        case QEvent::FocusOut: {
            // Only when the focus goes to another control of this window.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                ListViewExit();
            break;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quarn
