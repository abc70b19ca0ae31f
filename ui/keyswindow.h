#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QLineEdit;
class QTreeWidget;

namespace quarn {

// "Keys and Commands" (F1): every command of the program with the window
// or menu it is found in and its keys, in a list that a search narrows.
class KeysWindow : public QWidget {
    Q_OBJECT

public:
    // One line: a command, its keys (empty for none) and where it is found.
    struct Command {
        QString name;
        QString keys;
        QString place;
    };

    explicit KeysWindow(QWidget *owner);

    // The lines shown, in their order.
    void setCommands(const QList<Command> &commands);
    // The commands of `actions` (separators and nameless ones left out) as
    // found in `place`, each with its shortcuts as the desktop writes them.
    static QList<Command> commandsOf(const QString &place, const QList<QAction *> &actions);

    // Shows the window in front, the keyboard in its search box.
    void present();
    // Shows the lines holding `text` (in any column, either case) alone.
    void search(const QString &text);
    QLineEdit *searchBox() const { return m_search; }
    QTreeWidget *list() const { return m_list; }

private:
    QLineEdit *m_search;
    QTreeWidget *m_list;
};

} // namespace quarn
