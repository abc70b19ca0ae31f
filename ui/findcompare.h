#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QWidget;

namespace quarn {

class ArchiveComparer;
class ArchiveStack;
class CompareWindow;
class FileIndex;
class FindResultsModel;

// Compare With... in the Find window: an older archive compared with the
// one on show on a worker (ArchiveComparer), the line that says what is
// compared, Show Same, Stop Comparing and Compare, and the rows it gives
// the results once the comparison is done: the paths of either archive
// that the path query matches, in the order the header asks for. The
// window runs its query here instead of its own while it compares.
class FindCompare : public QObject {
    Q_OBJECT

public:
    FindCompare(FindResultsModel *model, QWidget *window);
    ~FindCompare() override;

    // "NEW compared with OLD", above the results: object name CompareCaption.
    QLabel *caption() const { return m_caption; }
    // Show Same (checkable), Stop Comparing and Compare (a Modified row's
    // two versions side by side): object names ShowSameAction,
    // StopComparingAction, CompareAction.
    QAction *showSameAction() const { return m_showSame; }
    QAction *stopAction() const { return m_stop; }
    QAction *compareAction() const { return m_compare; }

    // Compares the archive at `oldPath` with `newer` (a single archive,
    // whose files `index` numbers) from now on.
    void start(const QString &oldPath, std::shared_ptr<const ArchiveStack> newer,
               std::shared_ptr<const FileIndex> index);
    // Leaves the comparison: a comparison still running ends at once.
    void stop();
    bool isOn() const { return m_newer != nullptr; }
    bool isComparing() const;

    // The rows for `query`: none while it compares.
    void show(const QString &query);
    // Compare's state for the current row (-1: none).
    void updateActions(int currentRow);
    // The status line: `selection` (the rows' count and selection) and how
    // far the comparison has come, or what it found.
    QString status(const QString &selection) const;
    // The Compare window, once Compare has shown it.
    CompareWindow *compareWindow() const { return m_window.get(); }

signals:
    // The rows are to be shown anew: the comparison ended, Show Same changed.
    void changed();
    // status() changed.
    void progressed();
    // Stop Comparing.
    void stopRequested();

private:
    void compareCurrent();
    // The comparison's rows for `query`, in the order the header asks for.
    std::vector<std::uint32_t> rowsFor(const QString &query) const;
    void sortRows(std::vector<std::uint32_t> &rows) const;

    FindResultsModel *m_model;
    ArchiveComparer *m_comparer;
    QLabel *m_caption;
    QAction *m_showSame;
    QAction *m_stop;
    QAction *m_compare;
    std::shared_ptr<const ArchiveStack> m_newer; // while on
    QString m_newName;
    QString m_oldName;
    QString m_failure; // why the comparison could not be made
    int m_currentRow = -1;
    std::unique_ptr<CompareWindow> m_window;
};

} // namespace quarn
