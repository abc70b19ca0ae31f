#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <memory>

namespace quarn {

class BrowsedTree;
class DirectoryNode;
class DirectoryTree;

// The directory tree as a Qt item model, read-only. Each index carries its
// DirectoryNode in internalPointer(); no item objects are made. A new tree
// is swapped in with one model reset.
class DirectoryModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit DirectoryModel(QObject *parent = nullptr);
    ~DirectoryModel() override;

    // The root shows `rootText` and `rootToolTip` where given, its own text
    // otherwise. Archives in load order merge a directory as it is read.
    void setTree(std::shared_ptr<const BrowsedTree> tree, QString rootText = {}, QString rootToolTip = {});
    // A tree alone, as it is.
    void setTree(std::shared_ptr<const DirectoryTree> tree);

    static const DirectoryNode *nodeOf(const QModelIndex &index);
    QModelIndex indexOf(const DirectoryNode *node) const;

    // Makes what is dragged out of a directory: set by the window.
    using DragSource = std::function<QMimeData *(const DirectoryNode *node)>;
    void setDragSource(DragSource source) { m_dragSource = std::move(source); }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    std::shared_ptr<const BrowsedTree> m_tree;
    QString m_rootText;
    QString m_rootToolTip;
    DragSource m_dragSource;
    QIcon m_rootIcon;   // the archive's root
    QIcon m_folderIcon; // every other directory; shows the root's picture while selected
};

} // namespace quarn
