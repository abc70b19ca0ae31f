/*
 * Opens the Versions window for a file chosen in the browser's list or in a watched Find window.
 * Both ways lead to show(), which takes the path with the stack it belongs to. updateAction()
 * keeps the menu action in step with the list's selection.
 */
#include "ui/versions.h"

#include "archive/archivestack.h"
#include "ui/application.h"
#include "ui/archivebrowser.h"
#include "ui/findwindow.h"
#include "ui/settings.h"
#include "ui/versionedpath.h"
#include "ui/versionswindow.h"
#include "ui/windowplacement.h"

#include <QAction>

namespace quarn {

namespace {

// The list's selected file as a path of the stack, or none.
std::optional<VersionedPath> selectedPath(const ArchiveBrowser &browser)
{
    // The row is checked against the node's entries before it is used as an index, and a row that
    // is not a file gives no path.
    const DirectoryNode *node = browser.selectedNode();
    const int row = browser.selectedRow();
    if (!browser.archives() || !node || row < 0 || row >= node->entries().count() || !node->entries()[row].isFile())
        return std::nullopt;
    return VersionedPath::of(EntryRef{node, row});
}

} // namespace

Versions::Versions(ArchiveBrowser *browser, QWidget *window)
    : QObject(window)
    , m_browser(browser)
{
    m_listAction = new QAction(QStringLiteral("Versions..."), this);
    m_listAction->setObjectName(QStringLiteral("VersionsAction"));
    connect(m_listAction, &QAction::triggered, this, asCommand([this] {
        if (const auto path = selectedPath(*m_browser))
            show(m_browser->archives(), *path);
    }));
    connect(browser, &ArchiveBrowser::listSelectionChanged, this, &Versions::updateAction);
    updateAction();
}

Versions::~Versions() = default;

void Versions::watch(FindWindow *find)
{
    connect(find, &FindWindow::versionsRequested, this, asCommand([this, find] {
        if (const auto path = find->currentPath())
            show(find->archives(), *path);
    }));
}

void Versions::updateAction()
{
    const auto &archives = m_browser->archives();
    const auto path = selectedPath(*m_browser);
    // With a single archive the action is hidden; in a stack it stays visible but is disabled for
    // a file with one version.
    m_listAction->setVisible(archives && archives->count() > 1);
    // A path is found only when the browser has archives, so a null pointer is not dereferenced
    // here.
    m_listAction->setEnabled(path && path->hasVersions(*archives));
}

void Versions::show(const std::shared_ptr<const ArchiveStack> &archives, const VersionedPath &path)
{
    if (!archives)
        return;
    if (!m_window) {
        m_window = std::make_unique<VersionsWindow>();
        keepOnScreen(m_window.get());
        // Placed only when made, so later calls leave the window where the user moved it.
        if (auto *main = qobject_cast<QWidget *>(parent()))
            moveBeside(m_window.get(), main);
    }
    m_window->showVersions(archives, path);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace quarn
