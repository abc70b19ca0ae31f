#include "ui/directorymodel.h"

#include "platform/codepage.h"

#include <QFile>

namespace quarn {

DirectoryModel::DirectoryModel(DirectoryTree &tree, const QList<QIcon> &images, QObject *parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
{
    // A node shows its own picture, and the selected-image (the root's
    // picture) while it is selected: one icon with a Selected mode.
    const QIcon selected = images.value(DirectoryNode::SelectedImage);
    for (const QIcon &image : images) {
        QIcon icon;
        for (const QSize &size : image.availableSizes())
            icon.addPixmap(image.pixmap(size), QIcon::Normal);
        for (const QSize &size : selected.availableSizes())
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
        m_icons.append(icon);
    }
    m_tree.setObserver(this);
}

DirectoryModel::~DirectoryModel()
{
    m_tree.setObserver(nullptr);
}

DirectoryNode *DirectoryModel::nodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<DirectoryNode *>(index.internalPointer()) : nullptr;
}

QModelIndex DirectoryModel::indexOf(const DirectoryNode *node) const
{
    return node ? createIndex(node->row(), 0, const_cast<DirectoryNode *>(node)) : QModelIndex();
}

QModelIndex DirectoryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (const DirectoryNode *node = nodeOf(parent))
        return row < node->childCount() ? createIndex(row, 0, node->child(row)) : QModelIndex();
    return row < m_tree.topLevelCount() ? createIndex(row, 0, m_tree.topLevel(row)) : QModelIndex();
}

QModelIndex DirectoryModel::parent(const QModelIndex &child) const
{
    const DirectoryNode *node = nodeOf(child);
    return node ? indexOf(node->parent()) : QModelIndex();
}

int DirectoryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (const DirectoryNode *node = nodeOf(parent))
        return node->childCount();
    return m_tree.topLevelCount();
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
        if (!node->parent())
            return QFile::decodeName(QByteArray::fromStdString(node->text()));
        return QString::fromStdString(cp1252ToUtf8(node->text()));
    case Qt::DecorationRole:
        return m_icons.value(node->imageIndex());
    default:
        return {};
    }
}

Qt::ItemFlags DirectoryModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DirectoryModel::treeAboutToChange()
{
    beginResetModel();
}

void DirectoryModel::treeChanged()
{
    endResetModel();
}

} // namespace quarn
