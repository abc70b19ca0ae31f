#pragma once

#include "archive/entryrecord.h"
#include "ui/versionedpath.h"

#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace quarn {

class ArchiveStack;
class BackgroundJob;
class CompareWindow;
class StatusLabel;

// Every version of a file of a stack, in load order: the archive that holds
// it, its size and position, and whether its bytes are those of the version
// above it, which a thread of its own works out a block at a time. Compare
// shows two versions side by side: the two selected, or the one selected
// (the last, when none is) and the one above it.
class VersionsWindow : public QWidget {
    Q_OBJECT

public:
    enum Column { ArchiveColumn, SizeColumn, PositionColumn, BytesColumn, ColumnCount };

    explicit VersionsWindow(QWidget *parent = nullptr);
    ~VersionsWindow() override;

    void showVersions(std::shared_ptr<const ArchiveStack> archives, const VersionedPath &path);
    // The bytes of each version against the one above are still being compared.
    bool isComparing() const;
    QString statusText() const;
    QTreeWidget *list() const { return m_list; }
    const std::vector<EntryRecord> &versions() const { return m_versions; }

    void compare();
    // The Compare window, or null before the first Compare.
    CompareWindow *compareWindow() const { return m_compare.get(); }

private:
    void compareBytes();
    void updateButton();

    std::shared_ptr<const ArchiveStack> m_archives;
    VersionedPath m_path;
    std::vector<EntryRecord> m_versions;
    QTreeWidget *m_list;
    QPushButton *m_compareButton;
    StatusLabel *m_status;
    BackgroundJob *m_job;
    std::unique_ptr<CompareWindow> m_compare;
};

} // namespace quarn
