/*
 * Presents a directory tree to Qt's views without building items: an index points straight at its
 * node, and index(), parent() and rowCount() work from the nodes. The invalid index stands above
 * the tree and has one child, the root node. setTree() swaps the tree inside a model reset,
 * because the pointers in earlier indexes are good only while their tree is held. Drags are left
 * to the function set as drag source.
 */
#include "ui/directorymodel.h"

#include "archive/browsedtree.h"
#include "archive/directorytree.h"
#include "platform/codepage.h"
#include "ui/icons.h"

#include <QFile>

namespace quarn {

namespace {

// A directory shows its own picture, and the root's books while selected.
QIcon withSelectedPicture(const QIcon &normal, const QIcon &selected)
{
    QIcon combined;
    for (const QSize &size : normal.availableSizes()) {
        combined.addPixmap(normal.pixmap(size), QIcon::Normal);
        combined.addPixmap(normal.pixmap(size, QIcon::Disabled), QIcon::Disabled);
    }
    for (const QSize &size : selected.availableSizes())
        combined.addPixmap(selected.pixmap(size), QIcon::Selected);
    return combined;
}

} // namespace

DirectoryModel::DirectoryModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootIcon(icon(Icon::Books))
    , m_folderIcon(withSelectedPicture(icon(Icon::Folder), icon(Icon::Books)))
{
}

DirectoryModel::~DirectoryModel() = default;

// Wraps the tree and passes it to the other overload, whose default arguments also clear any root
// text and tooltip set before. A null tree stays null and leaves the model empty.
void DirectoryModel::setTree(std::shared_ptr<const DirectoryTree> tree)
{
    setTree(tree ? std::make_shared<const BrowsedTree>(std::move(tree)) : nullptr);
}

void DirectoryModel::setTree(std::shared_ptr<const BrowsedTree> tree, QString rootText, QString rootToolTip)
{
    beginResetModel();
    m_tree = std::move(tree);
    m_rootText = std::move(rootText);
    m_rootToolTip = std::move(rootToolTip);
    endResetModel();
}

const DirectoryNode *DirectoryModel::nodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<const DirectoryNode *>(index.internalPointer()) : nullptr;
}

// A null node gives the invalid index, which parent() relies on for a node with no parent. The
// const_cast only satisfies createIndex(); nodeOf() hands the pointer back as const.
QModelIndex DirectoryModel::indexOf(const DirectoryNode *node) const
{
    return node ? createIndex(node->row(), 0, const_cast<DirectoryNode *>(node)) : QModelIndex();
}

QModelIndex DirectoryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || !m_tree)
        return {};
    // The count is asked of the tree and not of the node, since merged directories are put
    // together as they are read. The row is checked against it before child() is called.
    if (const DirectoryNode *node = nodeOf(parent))
        return row < m_tree->childCount(*node) ? indexOf(node->child(row)) : QModelIndex();
    // Above the root there is one row: index(0, 0) is the root, index(1, 0) is invalid.
    return row == 0 ? indexOf(&m_tree->root()) : QModelIndex();
}

QModelIndex DirectoryModel::parent(const QModelIndex &child) const
{
    const DirectoryNode *node = nodeOf(child);
    return node ? indexOf(node->parent()) : QModelIndex();
}

int DirectoryModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0 || !m_tree)
        return 0;
    if (const DirectoryNode *node = nodeOf(parent))
        return m_tree->childCount(*node);
    return 1;
}

int DirectoryModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DirectoryModel::data(const QModelIndex &index, int role) const
{
    const DirectoryNode *node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The root's text is the archive's path, a file name of this system;
        // every other text comes from the archive, in Windows-1252.
        if (node->isRoot()) {
            // The tooltip falls back in steps: the tooltip given, then the root text, then the
            // node's own text. With only a root text set, label and tooltip read the same.
            if (role == Qt::ToolTipRole && !m_rootToolTip.isEmpty())
                return m_rootToolTip;
            if (!m_rootText.isEmpty())
                return m_rootText;
            return QFile::decodeName(QByteArray::fromStdString(node->text()));
        }
        return QString::fromStdString(cp1252ToUtf8(node->text()));
    case Qt::DecorationRole:
        return node->isRoot() ? m_rootIcon : m_folderIcon;
    default:
        return {};
    }
}

Qt::ItemFlags DirectoryModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList DirectoryModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

// The first index with a node answers for the whole selection. The caller owns the result; null,
// as when no drag source is set, means that Qt's view starts no drag.
QMimeData *DirectoryModel::mimeData(const QModelIndexList &indexes) const
{
    for (const QModelIndex &index : indexes)
        if (nodeOf(index) && m_dragSource)
            return m_dragSource(nodeOf(index));
    return nullptr;
}

Qt::DropActions DirectoryModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

} // namespace quarn
