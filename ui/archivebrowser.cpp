#include "ui/archivebrowser.h"

#include "archive/archivestack.h"
#include "archive/browsedtree.h"
#include "archive/directorytree.h"
#include "archive/shadowindex.h"
#include "ui/application.h"
#include "ui/directorymodel.h"
#include "ui/directoryview.h"
#include "ui/dragexporter.h"
#include "ui/filelistmodel.h"
#include "ui/filelistview.h"
#include "ui/settings.h"
#include "ui/uitext.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>

#include <utility>

namespace quarn {

namespace {

// Qt lays out expanded nodes recursively, one native stack frame per
// level, so a damaged archive nesting a hundred thousand levels deep would
// overflow the stack once expanded. No real archive comes near this depth;
// below it, nodes are expanded.
constexpr int MaxExpandedDepth = 1000;

} // namespace

ArchiveBrowser::ArchiveBrowser(QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("Splitter1"));
    m_treeModel = new DirectoryModel(this);
    m_tree = new DirectoryView(m_treeModel, this);
    m_listModel = new FileListModel(this);
    m_list = new FileListView(m_listModel, this);
    m_treeModel->setDragSource([this](const DirectoryNode *node) {
        QMimeData *data = nullptr;
        if (m_archives && (!m_dragAllowed || m_dragAllowed()))
            runCommand([&] { data = DragExporter::directory(m_archives, *node, window()); });
        return data;
    });
    m_listModel->setDragSource([this](int row) {
        QMimeData *data = nullptr;
        if (m_archives && (!m_dragAllowed || m_dragAllowed()) && m_listedNode
            && row < m_listedNode->entries().count())
            runCommand([&] { data = DragExporter::entries(m_archives, {{m_listedNode, row}}, window()); });
        return data;
    });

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
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, m_listTimer,
            qOverload<>(&QTimer::start));
    connect(m_tree, &QTreeView::collapsed, this, &ArchiveBrowser::selectCollapsedAncestor);
    connect(m_listTimer, &QTimer::timeout, this, [this] { runCommand([this] { listSelectedDirectory(); }); });
    connect(m_previewTimer, &QTimer::timeout, this, &ArchiveBrowser::previewDue);
    // Every change the list reports restarts the preview's wait.
    auto restartPreview = [this] { m_previewTimer->start(); };
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, restartPreview);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, restartPreview);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, restartPreview);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchiveBrowser::listSelectionChanged);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &ArchiveBrowser::listSelectionChanged);

    addWidget(m_tree);
    addWidget(m_list);
    setHandleWidth(16);
    setChildrenCollapsible(false);
    m_tree->setMinimumWidth(30);
    m_list->setMinimumWidth(30);
    setStretchFactor(0, 0); // the list takes up every resize
    setStretchFactor(1, 1);
    setSizes({217, 316});
    setTabOrder(m_tree, m_list);
}

ArchiveBrowser::~ArchiveBrowser()
{
    // The views go before the models they look at.
    m_tree->setModel(nullptr);
    m_list->setModel(nullptr);
}

void ArchiveBrowser::setArchives(std::shared_ptr<const ArchiveStack> archives, const QStringList &paths,
                                 bool keepPlace)
{
    // The selected directory's path, its steps folded as the stack compares them.
    std::vector<std::string> place;
    if (const DirectoryNode *node = keepPlace ? selectedNode() : nullptr)
        for (; !node->isRoot(); node = node->parent()) {
            place.emplace_back();
            ArchiveStack::folderKey(place.back(), node->text());
        }
    dropWaitingDirectory();
    m_archives = std::move(archives);
    m_shownEntry = {};
    const bool stack = paths.size() > 1;
    QStringList names;
    QStringList absolute;
    for (const QString &path : paths) {
        names << QFileInfo(path).fileName();
        absolute << QFileInfo(path).absoluteFilePath();
    }
    m_listModel->setArchives(names, stack ? std::make_shared<const ShadowIndex>(m_archives) : nullptr);
    // Rows and a preview of the archives that were open would read nothing of these.
    fillFileList(nullptr);
    m_previewTimer->stop();
    // Archives in load order merge a directory when it is first shown. The
    // tree's selection, of the archives that were, goes with the reset.
    m_browsed = std::make_shared<const BrowsedTree>(m_archives);
    m_treeModel->setTree(m_browsed, stack ? stackCaption(paths) : QString(),
                         stack ? absolute.join(QLatin1Char('\n')) : QString());
    if (keepPlace)
        selectPlace(place);
}

void ArchiveBrowser::selectPlace(const std::vector<std::string> &place)
{
    const DirectoryNode *node = &m_browsed->root();
    std::string key;
    for (auto step = place.rbegin(); step != place.rend() && node; ++step) {
        const DirectoryNode *found = nullptr;
        for (int i = 0; i < m_browsed->childCount(*node) && !found; ++i) {
            ArchiveStack::folderKey(key, node->child(i)->text());
            if (key == *step)
                found = node->child(i);
        }
        node = found;
    }
    if (!node)
        return;
    for (const DirectoryNode *up = node->parent(); up; up = up->parent())
        if (up->level() < MaxExpandedDepth)
            m_tree->expand(m_treeModel->indexOf(up));
    m_tree->selectionModel()->setCurrentIndex(m_treeModel->indexOf(node), QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(m_treeModel->indexOf(node));
}

void ArchiveBrowser::restoreSettings(const Settings &settings)
{
    restoreState(settings.bytes(QStringLiteral("main/splitter")));
    m_list->header()->restoreState(settings.bytes(QStringLiteral("main/columns")));
}

void ArchiveBrowser::saveSettings(Settings &settings) const
{
    settings.setBytes(QStringLiteral("main/splitter"), saveState());
    settings.setBytes(QStringLiteral("main/columns"), m_list->header()->saveState());
}

void ArchiveBrowser::dropWaitingDirectory()
{
    m_listTimer->stop();
}

const DirectoryNode *ArchiveBrowser::selectedNode() const
{
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    const DirectoryNode *node = selected.isEmpty() ? nullptr : DirectoryModel::nodeOf(selected.first());
    return node && m_browsed ? &m_browsed->merged(*node) : node; // its files are read next
}

int ArchiveBrowser::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

EntryRecord ArchiveBrowser::selectedEntry() const
{
    return selectedNode()->entries().at(selectedRow());
}

const EntryRecord *ArchiveBrowser::selectedListedEntry() const
{
    const int row = selectedRow();
    return m_archives && m_listedNode && row >= 0 && row < m_listedNode->entries().count()
               ? &m_listedNode->entries()[row]
               : nullptr;
}

void ArchiveBrowser::listSelectedDirectory()
{
    fillFileList(selectedNode());
    selectShownEntry();
}

void ArchiveBrowser::fillFileList(const DirectoryNode *node)
{
    // One reset of the list model is the whole batch update.
    const bool listed = node && node == selectedNode();
    m_listedNode = listed ? node : nullptr;
    m_listModel->setEntries(listed ? node->sharedEntries() : nullptr,
                            listed && m_archives && m_archives->count() > 1 ? ShadowIndex::folderKey(*node)
                                                                            : std::string());
}

void ArchiveBrowser::showEntry(const EntryRef &entry)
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
    m_list->setFocus(Qt::OtherFocusReason);
}

void ArchiveBrowser::selectShownEntry()
{
    // Only for the directory it was meant for; a click elsewhere meanwhile wins.
    const EntryRef entry = std::exchange(m_shownEntry, {});
    if (!entry.node || entry.node != m_listedNode || entry.row >= m_listModel->rowCount())
        return;
    const QModelIndex row = m_listModel->index(entry.row, 0);
    m_list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(row);
}

void ArchiveBrowser::selectCollapsedAncestor(const QModelIndex &collapsed)
{
    // A hidden directory must not stay selected: the selection moves up to
    // the directory that was collapsed, which is then listed.
    const DirectoryNode *node = selectedNode();
    const DirectoryNode *ancestor = DirectoryModel::nodeOf(collapsed);
    if (node && ancestor && node != ancestor && node->isWithin(ancestor))
        m_tree->selectionModel()->setCurrentIndex(collapsed, QItemSelectionModel::ClearAndSelect);
}

void ArchiveBrowser::expandAll()
{
    for (int row = 0; row < m_treeModel->rowCount(); ++row)
        m_tree->expandRecursively(m_treeModel->index(row, 0), MaxExpandedDepth);
}

} // namespace quarn
