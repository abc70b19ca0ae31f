#include "ui/recentmenu.h"

#include "ui/settings.h"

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
    clear();
    const QStringList recent = Settings().recentArchives();
    for (const QString &path : recent) {
        // A path is never a mnemonic.
        QAction *item = addAction(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(path);
        item->setEnabled(m_canOpen());
        connect(item, &QAction::triggered, this, [this, path] { emit openRequested(path); });
    }
    if (recent.isEmpty())
        addAction(QStringLiteral("No Recent Archives"))->setEnabled(false);
}

} // namespace quarn
