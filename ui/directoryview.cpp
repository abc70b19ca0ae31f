#include "ui/directoryview.h"

#include "ui/directorymodel.h"

namespace quarn {

DirectoryView::DirectoryView(DirectoryModel *model, QWidget *parent)
    : ArchiveView(parent)
{
    setObjectName(QStringLiteral("ChunkTree"));
    setAccessibleName(QStringLiteral("Directories"));
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    setTextElideMode(Qt::ElideMiddle); // the root is a whole path: keep its file name in sight
    setModel(model);
}

} // namespace quarn
