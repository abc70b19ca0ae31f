/*
 * Ties the row selected in the file list or the Find window to one Inspector window. inspect() and
 * follow() both have current() turn a Source into an InspectedEntry, invalid when nothing usable
 * is selected, and hand a valid one to show(). inspect() makes the window if need be and keeps the
 * list asked from in m_source; follow() then lets through that list's selection changes alone,
 * while the window is visible. The Find window takes part only after watch().
 */
#include "ui/inspection.h"

#include "archive/archivestack.h"
#include "platform/codepage.h"
#include "ui/application.h"
#include "ui/archivebrowser.h"
#include "ui/filelistview.h"
#include "ui/findwindow.h"
#include "ui/inspectorwindow.h"
#include "ui/settings.h"
#include "ui/uitext.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QFileInfo>

#include <vector>

namespace quarn {

Inspection::Inspection(ArchiveBrowser *browser, QWidget *window)
    : QObject(window)
    , m_browser(browser)
{
    m_listAction = new QAction(QStringLiteral("Inspect"), this);
    m_listAction->setObjectName(QStringLiteral("InspectAction"));
    m_listAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_listAction->setShortcutContext(Qt::WidgetShortcut);
    browser->list()->addAction(m_listAction);
    connect(m_listAction, &QAction::triggered, this, [this] { runCommand([this] { inspect(Source::List); }); });
    connect(browser, &ArchiveBrowser::listSelectionChanged, this, [this] {
        updateAction();
        runCommand([this] { follow(Source::List); });
    });
    updateAction();
}

Inspection::~Inspection() = default;

void Inspection::watch(FindWindow *find)
{
    m_find = find;
    connect(find, &FindWindow::inspectRequested, this, [this] { runCommand([this] { inspect(Source::Find); }); });
    connect(find, &FindWindow::currentChanged, this, [this] { runCommand([this] { follow(Source::Find); }); });
    // m_find is a bare pointer, so it is cleared as the window goes. With the source back at None,
    // follow() passes nothing on and the Inspector keeps its last entry until the next Inspect.
    connect(find, &QObject::destroyed, this, [this] {
        m_find = nullptr;
        if (m_source == Source::Find)
            m_source = Source::None;
    });
}

void Inspection::updateAction()
{
    m_listAction->setEnabled(m_browser->archives() && m_browser->selectedRow() >= 0);
}

InspectedEntry Inspection::inspected(const ArchiveStack &archives, const EntryRef &ref)
{
    InspectedEntry inspected;
    inspected.entry = ref.entry();
    inspected.archive = archives.sharedArchive(inspected.entry.archive);
    // Walking up from the entry's folder gathers the innermost first, so the loop below runs
    // backwards: sky, textures becomes "textures/sky/". The root adds nothing; an entry directly
    // in it has its caption alone as its path.
    std::vector<const DirectoryNode *> folders;
    for (const DirectoryNode *node = ref.node; node && !node->isRoot(); node = node->parent())
        folders.push_back(node);
    QString path;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        path += QString::fromStdString(cp1252ToUtf8((*folder)->text())) + QLatin1Char('/');
    inspected.path = path + entryCaption(inspected.entry);
    if (archives.count() > 1)
        inspected.archiveName = QFileInfo(fromLocalPath(inspected.archive->path())).fileName();
    return inspected;
}

InspectedEntry Inspection::current(Source source) const
{
    if (source == Source::List) {
        const DirectoryNode *node = m_browser->selectedNode();
        const int row = m_browser->selectedRow();
        // The row must lie within the folder's entries: of three, rows 0 to 2 pass and 3 gives an
        // invalid entry.
        if (!m_browser->archives() || !node || row < 0 || row >= node->entries().count())
            return {};
        return inspected(*m_browser->archives(), EntryRef{node, row});
    }
    if (source == Source::Find && m_find && m_find->archives()) {
        if (const std::optional<EntryRef> ref = m_find->currentEntry())
            return inspected(*m_find->archives(), *ref);
    }
    return {};
}

void Inspection::inspect(Source source)
{
    const InspectedEntry entry = current(source);
    if (!entry.isValid())
        return;
    if (!m_window) {
        m_window = std::make_unique<InspectorWindow>();
        m_window->restoreSettings(Settings());
        if (auto *main = qobject_cast<QWidget *>(parent()))
            moveBeside(m_window.get(), main);
        // Beside the main window where there is room; on the screen always.
        keepOnScreen(m_window.get());
    }
    m_source = source;
    show(source, entry);
    m_window->show();
    keepWholeOnScreen(m_window.get()); // its panes may have made it wider as it showed
    m_window->raise();
    m_window->activateWindow();
}

void Inspection::follow(Source source)
{
    if (!m_window || !m_window->isVisible() || source != m_source)
        return;
    const InspectedEntry entry = current(source);
    // The same row again (its list refilled) keeps the place in its view.
    if (entry.isValid() && m_window->shownEntry().isValid() && entry.archive == m_window->shownEntry().archive
        && entry.entry == m_window->shownEntry().entry && entry.path == m_window->shownEntry().path)
        return;
    // With nothing selected the last entry stays on show.
    if (entry.isValid())
        show(source, entry);
}

// Only the Find window can supply a match. showAt() sets View As to Hex, and that choice stays for
// the entries shown after it.
void Inspection::show(Source source, const InspectedEntry &entry)
{
    const auto match = source == Source::Find && m_find ? m_find->currentMatch() : std::nullopt;
    if (match)
        m_window->showAt(entry, match->first, match->second);
    else
        m_window->showEntry(entry);
}

void Inspection::saveSettings(Settings &settings) const
{
    if (m_window)
        m_window->saveSettings(settings);
}

} // namespace quarn
