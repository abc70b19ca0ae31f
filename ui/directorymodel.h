#pragma once

#include "archive/directorytree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

namespace quarn {

// The directory tree as a Qt item model, read-only. Each index carries its
// DirectoryNode in internalPointer(); no item objects are made. A whole
// batch of changes to the tree reaches the view as one model reset.
class DirectoryModel : public QAbstractItemModel, private TreeObserver {
    Q_OBJECT

public:
    DirectoryModel(DirectoryTree &tree, const QList<QIcon> &images, QObject *parent = nullptr);
    ~DirectoryModel() override;

    static DirectoryNode *nodeOf(const QModelIndex &index);
    QModelIndex indexOf(const DirectoryNode *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void treeAboutToChange() override;
    void treeChanged() override;

    DirectoryTree &m_tree;
    QList<QIcon> m_icons; // by image index; shows the selected-image when selected
};

} // namespace quarn
