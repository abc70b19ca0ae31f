#include "ui/filelistview.h"

#include "ui/filelistmodel.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace quarn {

namespace {

// The R key on any keyboard layout. Qt reports the letter the layout puts
// on a key, so on a non-Latin layout (Cyrillic, Greek, ...) the key that
// is R on a Latin one comes as another letter. Like Qt's own shortcuts,
// fall back to the Latin key in the same place then; on Linux every
// platform reports keys as evdev codes plus 8, which makes R 27.
bool isRKey(const QKeyEvent *event)
{
    constexpr quint32 RKeyCode = 27;
    if (event->key() == Qt::Key_R)
        return true;
    const bool latinLetter = event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z;
    return !latinLetter && event->nativeScanCode() == RKeyCode;
}

bool isCtrlR(const QKeyEvent *event)
{
    // Shift and Alt may be held as well.
    return isRKey(event) && (event->modifiers() & Qt::ControlModifier);
}

bool isPlayKey(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = key == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier;
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
           && (event->modifiers() == Qt::NoModifier || keypad);
}

} // namespace

FileListView::FileListView(FileListModel *model, QWidget *parent)
    : ArchiveView(parent)
{
    setObjectName(QStringLiteral("ListView"));
    setAccessibleName(QStringLiteral("Files"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setModel(model);
    header()->setSectionsClickable(false); // never sorted: a header click does nothing
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->resizeSection(FileListModel::NameColumn, 220);
    header()->resizeSection(FileListModel::SizeColumn, 70);
    // The archives' column, when there is one, takes its room from the
    // names, so that all three fit the list's usual width.
    connect(header(), &QHeaderView::sectionCountChanged, this, [this](int before, int now) {
        if (before < 3 && now >= 3) {
            header()->resizeSection(FileListModel::NameColumn, 150);
            header()->resizeSection(FileListModel::ArchiveColumn, 90);
        } else if (before >= 3 && now < 3) {
            header()->resizeSection(FileListModel::NameColumn, 220);
        }
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit playRequested(true); });
}

void FileListView::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+R acts on its release; its press must not start a keyboard
    // search. With no row selected Space selects the current one, as before.
    if (isCtrlR(event))
        return;
    if (isPlayKey(event) && selectionModel()->hasSelection()) {
        if (!event->isAutoRepeat())
            emit playRequested(false);
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        emit stopRequested();
    ArchiveView::keyPressEvent(event);
}

void FileListView::keyReleaseEvent(QKeyEvent *event)
{
    // Holding a key repeats its release too; only the real one counts.
    if (!event->isAutoRepeat() && isCtrlR(event))
        emit ripRequested();
    ArchiveView::keyReleaseEvent(event);
}

void FileListView::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit focusLeft();
    ArchiveView::focusOutEvent(event);
}

} // namespace quarn

