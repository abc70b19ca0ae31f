#pragma once

#include "ui/archiveview.h"

namespace quarn {

class DirectoryModel;

// The archive's directories as a tree: object name ChunkTree.
class DirectoryView : public ArchiveView {
    Q_OBJECT

public:
    DirectoryView(DirectoryModel *model, QWidget *parent);
};

} // namespace quarn
