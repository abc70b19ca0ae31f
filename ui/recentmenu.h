#pragma once

#include <QMenu>

#include <functional>

namespace quarn {

// The archives opened last, newest first, read afresh each time the menu
// shows; "No Recent Archives" when there are none. Choosing one asks for it
// to be opened.
class RecentMenu : public QMenu {
    Q_OBJECT

public:
    // `canOpen` tells whether an archive may be opened now (no rip runs).
    explicit RecentMenu(std::function<bool()> canOpen, QWidget *parent = nullptr);

    // Reads the list again; showing the menu does this too.
    void refresh();
    // Actions shown above the list, those enabled at the time.
    void setLeadingActions(QList<QAction *> actions) { m_leading = std::move(actions); }
    // Actions shown below the list, after a separator: settings of the
    // open button's menu, left out while the menu is another's submenu.
    void setTrailingActions(QList<QAction *> actions) { m_trailing = std::move(actions); }
    void setTrailingShown(bool shown) { m_trailingShown = shown; }
    const QList<QAction *> &trailingActions() const { return m_trailing; }

signals:
    // `entry` names an archive or archives in load order (Settings::pathsOf()).
    void openRequested(const QString &entry);

private:
    QList<QAction *> m_leading;
    QList<QAction *> m_trailing;
    bool m_trailingShown = true;
    std::function<bool()> m_canOpen;
};

} // namespace quarn
