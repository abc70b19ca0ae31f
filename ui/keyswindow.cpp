/*
 * Lists commands with their keys and places, and narrows the list as the user types. commandsOf()
 * turns a set of actions into lines, setCommands() puts lines into the list, and search() hides
 * those that don't match. Hidden lines stay in the list, so a shorter search brings them back
 * without refilling it.
 */
#include "ui/keyswindow.h"

#include "ui/application.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarn {

KeysWindow::KeysWindow(QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_search(new QLineEdit(this))
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("KeysWindow"));
    setWindowTitle(QStringLiteral("Keys and Commands"));
    // Without this, an open Keys window would keep the program running after its main window
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_search->setObjectName(QStringLiteral("KeysSearch"));
    m_search->setAccessibleName(QStringLiteral("Search the commands"));
    m_search->setPlaceholderText(QStringLiteral("Search the commands and keys"));
    m_search->setClearButtonEnabled(true);
    m_list->setObjectName(QStringLiteral("KeysList"));
    m_list->setAccessibleName(QStringLiteral("Commands and their keys"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys"), QStringLiteral("Where")});
    m_list->header()->resizeSection(0, 240);
    m_list->header()->resizeSection(1, 140);
    auto *label = new QLabel(QStringLiteral("&Search:"), this);
    label->setBuddy(m_search);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    connect(m_search, &QLineEdit::textChanged, this, &KeysWindow::search);
    // Esc closes it, as it closes a dialog.
    auto *close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    resize(560, 480);
}

QList<KeysWindow::Command> KeysWindow::commandsOf(const QString &place, const QList<QAction *> &actions)
{
    QList<Command> commands;
    for (const QAction *action : actions) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        QStringList keys;
        for (const QKeySequence &key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        QString name = action->text();
        // A menu's Alt-key marks are not part of the name.
        for (qsizetype i = 0; i < name.size(); ++i)
            if (name[i] == QLatin1Char('&'))
                name.remove(i, 1);
        commands.append({name, keys.join(QStringLiteral(", ")), place});
    }
    return commands;
}

void KeysWindow::setCommands(const QList<Command> &commands)
{
    m_list->clear();
    for (const Command &command : commands) {
        auto *item = new QTreeWidgetItem(m_list, {command.name, command.keys, command.place});
        // The lines are the program's own texts, but paths may show in them.
        item->setData(0, Qt::AccessibleTextRole, command.name);
    }
    // New lines start out visible, so the search still in the box has to be applied to them again.
    search(m_search->text());
}

void KeysWindow::present()
{
    show();
    raise();
    activateWindow();
    m_search->setFocus(Qt::ActiveWindowFocusReason);
    // With the old search selected, typing replaces it at once.
    m_search->selectAll();
}

void KeysWindow::search(const QString &text)
{
    const QString wanted = text.trimmed();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = m_list->topLevelItem(row);
        // An empty search, or one of blanks alone, shows every line. Otherwise the columns are
        // tried until one holds the text, so "ctrl" finds a command by its keys "Ctrl+O".
        bool shown = wanted.isEmpty();
        for (int column = 0; !shown && column < m_list->columnCount(); ++column)
            shown = item->text(column).contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
    }
}

} // namespace quarn
