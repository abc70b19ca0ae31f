#include "ui/directoryview.h"

#include "ui/directorymodel.h"
#include "ui/rootcaptiondelegate.h"

namespace quarn {

DirectoryView::DirectoryView(DirectoryModel *model, QWidget *parent)
    : ArchiveView(parent)
{
    setObjectName(QStringLiteral("ChunkTree"));
    setAccessibleName(QStringLiteral("Directories"));
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    setTextElideMode(Qt::ElideMiddle);
    // The root is a whole path: its file name stays in sight.
    QAbstractItemDelegate *plain = itemDelegate();
    setItemDelegate(new RootCaptionDelegate(this));
    delete plain;
    setModel(model);
}

} // namespace quarn
