#pragma once

#include "ui/archiveview.h"

namespace quarn {

class DirectoryModel;

// The archive's directories as a tree: object name ChunkTree. Before any
// archive is open it says how to open one.
class DirectoryView : public ArchiveView {
    Q_OBJECT

public:
    DirectoryView(DirectoryModel *model, QWidget *parent);

    // What the empty tree says.
    static const QString EmptyHint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quarn
