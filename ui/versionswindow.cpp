/*
 * Lists the versions of one path, says for each whether its bytes equal those of the version
 * above, and opens two of them in a CompareWindow. showVersions() fills m_versions and the list
 * together, so row i is m_versions[i] throughout. The bytes are compared in a background job,
 * which fills the last column when it is done. compare() turns the selection into two rows, the
 * upper one being the first side.
 */
#include "ui/versionswindow.h"

#include "archive/archivestack.h"
#include "compare/bytediff.h"
#include "inspect/entrybytes.h"
#include "ui/application.h"
#include "ui/backgroundjob.h"
#include "ui/icons.h"
#include "ui/comparewindow.h"
#include "ui/statuslabel.h"
#include "ui/uitext.h"
#include "ui/windowplacement.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quarn {

VersionsWindow::VersionsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_list(new QTreeWidget(this))
    , m_compareButton(new QPushButton(QStringLiteral("Compare"), this))
    , m_status(new StatusLabel(QString(), this))
    , m_job(new BackgroundJob(this))
{
    setObjectName(QStringLiteral("VersionsWindow"));
    setWindowTitle(QStringLiteral("Versions"));
    setWindowIcon(applicationIcon());
    // An open Versions window does not by itself keep the application running.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_list->setObjectName(QStringLiteral("VersionsList"));
    m_list->setAccessibleName(QStringLiteral("Versions"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("Archive"), QStringLiteral("Size"), QStringLiteral("Position"),
                             QStringLiteral("Bytes")});
    m_list->header()->setSectionResizeMode(ArchiveColumn, QHeaderView::Stretch);
    // The Archive column takes the spare width; without this the last column would stretch as
    // well.
    m_list->header()->setStretchLastSection(false);
    m_compareButton->setObjectName(QStringLiteral("CompareButton"));
    m_status->setObjectName(QStringLiteral("VersionsStatus"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_compareButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(560, 260);

    connect(m_compareButton, &QPushButton::clicked, this, asCommand([this] { compare(); }));
    connect(m_list, &QTreeWidget::itemActivated, this, asCommand([this] { compare(); }));
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &VersionsWindow::updateButton);
    // A failed job puts its message where the number of versions stood.
    connect(m_job, &BackgroundJob::failed, m_status, &StatusLabel::setText);
    updateButton();
}

VersionsWindow::~VersionsWindow() = default;

void VersionsWindow::showVersions(std::shared_ptr<const ArchiveStack> archives, const VersionedPath &path)
{
    m_archives = std::move(archives);
    m_path = path;
    // The stack is dereferenced at once, so callers must not pass null; Versions::show() returns
    // early for that case.
    m_versions = path.versions(*m_archives);
    setWindowTitle(path.shown() + QStringLiteral(" - Versions"));
    m_list->clear();
    for (const EntryRecord &version : m_versions) {
        const OpenArchive &archive = m_archives->archive(version.archive);
        const QString fullPath = fromLocalPath(archive.absolutePath());
        auto *item = new QTreeWidgetItem(m_list, {QFileInfo(fullPath).fileName(), groupedNumber(version.size),
                                                  groupedNumber(version.position), QString()});
        // The cell has only the file name; the tooltip tells apart archives of the same name in
        // different directories.
        item->setToolTip(ArchiveColumn, plainToolTip(fullPath));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(PositionColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int column = SizeColumn; column < ColumnCount; ++column)
        m_list->resizeColumnToContents(column);
    // Makes the last version current without selecting it, so Compare with nothing selected takes
    // the last two.
    if (!m_versions.empty())
        m_list->setCurrentItem(m_list->topLevelItem(static_cast<int>(m_versions.size()) - 1), 0, QItemSelectionModel::NoUpdate);
    m_status->setText(counted(static_cast<std::int64_t>(m_versions.size()), "version", "versions"));
    updateButton();
    compareBytes();
}

void VersionsWindow::compareBytes()
{
    std::vector<std::pair<ArchivePtr, EntryRecord>> versions;
    // The job gets its own list of records and shared archives, as m_versions and m_archives may
    // be replaced by another showVersions() while it runs.
    for (const EntryRecord &version : m_versions)
        versions.emplace_back(m_archives->sharedArchive(version.archive), version);
    m_job->run([this, versions](const std::atomic<bool> &stop) -> std::function<void()> {
        std::vector<bool> same;
        // Each version is compared with the one before it, so three versions give two results, and
        // a single version gives none.
        for (std::size_t i = 1; i < versions.size(); ++i) {
            EntryBytes above(versions[i - 1].first, versions[i - 1].second);
            EntryBytes below(versions[i].first, versions[i].second);
            const std::optional<ByteDiff> diff = diffBytes(above, below, 0, &stop);
            // diffBytes() watches the stop flag and may come back without a result; the empty
            // function then leaves the column as it is.
            if (!diff)
                return {};
            same.push_back(diff->same());
        }
        // Touching the list is left to this returned function, since widgets may be used only in
        // the GUI thread. Result i goes to row i + 1; the first row has nothing above it and stays
        // blank.
        return [this, same] {
            for (std::size_t i = 0; i < same.size(); ++i)
                m_list->topLevelItem(static_cast<int>(i) + 1)
                    ->setText(BytesColumn, same[i] ? QStringLiteral("Same as above") : QStringLiteral("Changed"));
        };
    });
}

bool VersionsWindow::isComparing() const
{
    return m_job->isRunning();
}

QString VersionsWindow::statusText() const
{
    return m_status->text();
}

void VersionsWindow::updateButton()
{
    m_compareButton->setEnabled(m_versions.size() >= 2);
}

void VersionsWindow::compare()
{
    const int count = static_cast<int>(m_versions.size());
    if (count < 2)
        return;
    std::vector<int> rows;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        rows.push_back(m_list->indexOfTopLevelItem(item));
    // The selection does not come in row order; sorting puts the version higher in the list on the
    // first side.
    std::sort(rows.begin(), rows.end());
    // Reached with none, one or more than two rows selected; except for a single selected row, the
    // current item decides.
    if (rows.size() != 2) {
        // The one chosen and the one above it; the first and the one below.
        int current = rows.size() == 1 ? rows[0] : m_list->indexOfTopLevelItem(m_list->currentItem());
        // Without a current item the index is -1, and the last version is taken.
        if (current < 0)
            current = count - 1;
        // Row 2 gives rows 1 and 2. Row 0 has none above it, so max() raises it to 1 and the pair
        // is 0 and 1.
        const int lower = std::max(1, current);
        rows = {lower - 1, lower};
    }
    auto side = [this](int row) {
        const EntryRecord &version = m_versions[static_cast<std::size_t>(row)];
        // The shared pointer gives the compare window its own hold on the archive, apart from the
        // stack this window shows.
        return CompareWindow::Side{m_archives->sharedArchive(version.archive), version, m_list->topLevelItem(row)->text(ArchiveColumn)};
    };
    // Made on the first comparison and used again for later ones, which replace what it shows and
    // leave its position alone.
    if (!m_compare) {
        m_compare = std::make_unique<CompareWindow>();
        keepOnScreen(m_compare.get());
        moveBeside(m_compare.get(), this);
    }
    m_compare->compare(m_path.shown(), side(rows[0]), side(rows[1]));
    m_compare->show();
    m_compare->raise();
    m_compare->activateWindow();
}

} // namespace quarn
