/*
 * A line edit that turns the keys for leaving the text into signals and passes the others on to
 * QLineEdit.
 */
#include "ui/findqueryedit.h"

#include <QKeyEvent>
#include <QToolButton>

namespace quarn {

FindQueryEdit::FindQueryEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("FindQuery"));
    setAccessibleName(QStringLiteral("Find"));
    setPlaceholderText(QStringLiteral("Name or pattern, e.g. brick or *.WAV"));
    setClearButtonEnabled(true);
    // The button exists only once setClearButtonEnabled() has made it, so this has to follow that
    // call.
    for (QToolButton *clear : findChildren<QToolButton *>())
        clear->setAccessibleName(QStringLiteral("Clear"));
    setMaxLength(4096);
}

void FindQueryEdit::takeFocus(Qt::FocusReason reason)
{
    setFocus(reason);
    selectAll();
}

void FindQueryEdit::keyPressEvent(QKeyEvent *event)
{
    // Only key() is looked at, so these keys act the same with Shift or Ctrl held.
    switch (event->key()) {
    case Qt::Key_Escape:
        emit closeRequested();
        return;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        emit resultsRequested();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

} // namespace quarn
