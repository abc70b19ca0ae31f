/*
 * Fills a menu with recently opened archives, rebuilt from nothing each time it is about to show.
 * Rows come in a fixed order: enabled leading actions, stored entries, then trailing actions.
 * Whether a row can be chosen is settled during the rebuild by asking m_canOpen, so a change while
 * the menu is open shows only next time.
 */
#include "ui/recentmenu.h"

#include "ui/settings.h"
#include "ui/uitext.h"

namespace quarn {

RecentMenu::RecentMenu(std::function<bool()> canOpen, QWidget *parent)
    : QMenu(parent)
    , m_canOpen(std::move(canOpen))
{
    setObjectName(QStringLiteral("RecentMenu"));
    setTitle(QStringLiteral("Open Recent"));
    menuAction()->setObjectName(QStringLiteral("OpenRecentAction"));
    connect(this, &QMenu::aboutToShow, this, &RecentMenu::refresh);
}

void RecentMenu::refresh()
{
    // Deletes the old rows, which the menu owns; actions lent by others are only taken out.
    clear();
    bool leading = false;
    for (QAction *action : m_leading)
        if (action->isEnabled()) {
            addAction(action);
            leading = true;
        }
    if (leading)
        addSeparator();
    const QStringList recent = Settings().recentArchives();
    for (const QString &entry : recent) {
        const QStringList paths = Settings::pathsOf(entry);
        // A path is never a mnemonic.
        QAction *item = addAction(stackCaption(paths).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(entry);
        if (paths.size() > 1)
            item->setToolTip(plainToolTip(paths.join(QLatin1Char('\n'))));
        item->setEnabled(m_canOpen());
        connect(item, &QAction::triggered, this, [this, entry] { emit openRequested(entry); });
    }
    if (recent.isEmpty())
        addAction(QStringLiteral("No Recent Archives"))->setEnabled(false);
    if (m_trailingShown && !m_trailing.isEmpty()) {
        addSeparator();
        addActions(m_trailing);
    }
}

} // namespace quarn
