#pragma once

#include "archive/openarchive.h"
#include "diff/indexdiff.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QTimer;

namespace quarn {

class ArchiveStack;
class FileIndex;
class BackgroundJob;

// Compare With...: reads an older archive and compares it with the one on
// show (IndexDiff, a step at a time) on a thread of its own. Stopping it,
// or asking for another, ends the one running after the step in hand, and
// nothing of it is told.
class ArchiveComparer : public QObject {
    Q_OBJECT

public:
    // What the comparison found, once it has ended.
    struct Comparison {
        ArchivePtr older;
        std::shared_ptr<const FileIndex> oldIndex;
        std::shared_ptr<const FileIndex> newIndex;
        std::vector<IndexDiff::Row> rows;
        std::vector<std::string> paths; // of each row, in UTF-8: the new archive's where it has the file
        std::unordered_map<std::uint32_t, std::string> troubles; // why a row was not compared, by row
        ArchiveDiff::Counts counts;
    };
    struct Progress {
        std::int64_t bytesCompared = 0;
        std::int64_t bytesToCompare = 0;
    };

    explicit ArchiveComparer(QObject *parent = nullptr);
    ~ArchiveComparer() override;

    // Compares the archive at `oldPath` with `newer`, a single archive, whose
    // files `newIndex` numbers.
    void compare(const QString &oldPath, std::shared_ptr<const ArchiveStack> newer,
                 std::shared_ptr<const FileIndex> newIndex);
    void stop();
    bool isComparing() const;
    Progress progress() const;

signals:
    void compared(std::shared_ptr<const quarn::ArchiveComparer::Comparison> comparison);
    // The older archive could not be read, or is none.
    void failed(const QString &message);
    // progress() changed, now and then while it compares.
    void progressed();

private:
    struct Counter {
        std::atomic<std::int64_t> compared = 0;
        std::atomic<std::int64_t> toCompare = 0;
    };

    BackgroundJob *m_job;
    QTimer *m_tick;
    std::shared_ptr<Counter> m_counter;
};

} // namespace quarn
