/*
 * Shows the directory tree and, while its model has no rows, a hint on how to begin. The
 * constructor sets the look and the delegate, then follows the model's signals so that the spoken
 * description keeps pace with the hint paintEvent() draws.
 */
#include "ui/directoryview.h"

#include "ui/directorymodel.h"
#include "ui/rootcaptiondelegate.h"

#include <QPainter>

namespace quarn {

const QString DirectoryView::EmptyHint =
    QStringLiteral("Open a Quarn REZ archive with Ctrl+O or the open button, or drop one here.");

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
    // setItemDelegate() does not delete the delegate it replaces, so the default one is freed
    // here, once the view no longer uses it.
    delete plain;
    setModel(model);
    // A screen reader reads the hint as the empty tree's description.
    const auto describe = [this] { setAccessibleDescription(this->model()->rowCount() == 0 ? EmptyHint : QString()); };
    connect(model, &QAbstractItemModel::modelReset, this, describe);
    connect(model, &QAbstractItemModel::rowsInserted, this, describe);
    connect(model, &QAbstractItemModel::rowsRemoved, this, describe);
    // The signals tell only of later changes; this covers the state the model is in now.
    describe();
}

void DirectoryView::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the hint lies on top of the empty background.
    ArchiveView::paintEvent(event);
    if (model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, EmptyHint);
}

} // namespace quarn
