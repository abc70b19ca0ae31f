/*
 * Shows the selected row's picture in the preview window and remembers the entry and its rip
 * folder. Both change only after showFor() reports success, so they go on describing the last
 * picture shown when a later one fails.
 */
#include "ui/listpreview.h"

#include "archive/archivestack.h"
#include "export/exportentry.h"
#include "platform/ioerror.h"
#include "preview/textureimage.h"
#include "ui/archivebrowser.h"
#include "ui/filelistmodel.h"
#include "ui/filelistview.h"
#include "ui/previewwindow.h"

namespace quarn {

ListPreview::ListPreview(ArchiveBrowser *browser, PreviewWindow *preview, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
    , m_preview(preview)
{
}

void ListPreview::showSelected()
{
    const int row = m_browser->selectedRow();
    const DirectoryNode *node = m_browser->selectedNode();
    if (row < 0 || !node)
        return;
    const ArchiveStack &archives = *m_browser->archives();
    const EntryRecord entry = m_browser->selectedEntry();
    bool showing = false;
    try {
        showing = m_preview->showFor(m_browser->list(), m_browser->listModel()->index(row, 0), entry,
                                   archives.archiveOf(entry));
    } catch (const IoError &error) {
        // A changed archive is told by signal and leaves showing false; other read errors go on to
        // the caller.
        if (error.code() != FileChanged)
            throw;
        emit changedArchive(QString::fromStdString(error.what()));
    }
    if (!showing)
        return;
    m_entry = entry;
    m_folder = ripFolderOf(*node, entry, archives);
    emit shown(isDtxTexture(entry));
    // The list takes activation and focus back from the preview, so the arrow keys go on moving
    // through its rows.
    m_browser->list()->activateWindow();
    m_browser->list()->setFocus(Qt::OtherFocusReason);
}

} // namespace quarn
