#pragma once

#include "export/bulkplan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quarn {

struct FileOutcome;
class IoError;
struct PictureOutcome;

// How far a bulk rip has come (BulkExport::Progress).
struct BulkProgress {
    int filesDone = 0; // ripped or failed
    int filesRipped = 0; // written whole and named; BulkExport::currentPath() names the last
    std::int64_t bytesDone = 0;
    int filesTotal = 0;
    std::int64_t bytesTotal = 0;
};

// What a bulk rip did, for the report at its end (BulkExport::Summary).
struct BulkSummary {
    int ripped = 0; // files written, pictures included
    int skipped = 0; // files left as they were, there already
    std::int64_t rippedBytes = 0;
    int notFiles = 0; // unrecognised entries, skipped
    std::vector<BulkProblem> problems; // skipped and failed, with reasons
    bool cancelled = false;
    int cancelledFiles = 0; // files the run did not come to
    std::string stoppedBy; // the error that ended the run early, if one did
    int stoppedBySystemError = 0; // the system's error number behind it, if one is
};

// What became of a bulk rip's files as it is told, file by file: how far it
// has come, the files written whole since last asked, and its report. Each
// file is done once, whichever way it went.
class BulkTally {
public:
    explicit BulkTally(const BulkPlan &plan);

    // Whether a file left as it was, there already, is told as a problem
    // ("File exists") rather than skipped; set before the first is told.
    void setExistingIsProblem(bool problem) { m_existingIsProblem = problem; }

    const BulkProgress &progress() const { return m_progress; }

    // `bytes` more of an entry copied.
    void copied(std::int64_t bytes) { m_progress.bytesDone += bytes; }
    // A file written whole and named, at `path` (the plan's internal path),
    // holding `bytes` of the archive's (a picture holds none).
    void ripped(const std::string &path, std::int64_t bytes);
    // The plan's item `item` left as it was, there already.
    void leftAlone(std::size_t item);
    // The plan's item `item` failed, for `reason`.
    void failed(std::size_t item, const std::string &reason, int systemError = 0);
    // A file done without being tried: a picture whose texture failed.
    void passed() { ++m_progress.filesDone; }
    // What became of a file ripped whole, at `path` (the plan's internal path).
    void tell(const FileOutcome &outcome, const std::string &path);
    // What became of a picture; whether it failed.
    bool tell(const PictureOutcome &outcome);
    // The run ended early with `error`.
    void stoppedBy(const IoError &error);
    // The run was cancelled; the files not done yet are counted as not come to.
    void cancelled();

    std::vector<std::string> takeRipped() { return std::exchange(m_justRipped, {}); }
    BulkSummary summary() const;

private:
    struct Failure {
        std::size_t item;
        std::string reason;
        int systemError;
    };

    const BulkPlan &m_plan;
    bool m_existingIsProblem = false;
    BulkProgress m_progress;
    std::vector<std::string> m_justRipped;
    std::int64_t m_rippedBytes = 0;
    int m_skipped = 0;
    std::vector<Failure> m_failures;
    bool m_cancelled = false;
    int m_cancelledFiles = 0;
    std::string m_stoppedBy;
    int m_stoppedBySystemError = 0;
};

} // namespace quarn
