#pragma once

#include "export/bulkplan.h"
#include "export/bulktally.h"
#include "export/piecedfile.h"
#include "export/ripfolders.h"
#include "export/ripreaders.h"
#include "platform/folder.h"
#include "platform/ioerror.h"
#include "preview/pngwriter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class ArchiveStack;
class BulkFiles;
class BulkPictures;
struct FileOutcome;
struct PictureOutcome;
class OpenArchive;

// Carries out a BulkPlan into a base folder, one step at a time, so that the
// caller's loop decides when to show progress and whether to go on. Each
// file is written with no name (or a hidden temporary one) in its folder and
// given its own name only once complete: a failed or cancelled entry leaves
// no half file behind and never harms a file of that name from an earlier
// rip, and a link standing at the name is replaced, never written through.
// Small files are ripped on threads of their own, a folder's run of them on
// one thread, while step() hands the runs out and tells what became of
// each file in the plan's order.
class BulkExport {
public:
    // How far the run has come.
    using Progress = BulkProgress;
    // What the run did, for the report at its end.
    using Summary = BulkSummary;

    // The largest piece of one entry a step copies, so that a caller can
    // show progress and cancel inside a large entry.
    static constexpr std::int64_t StepBytes = 8 << 20;

    // What becomes of a file of the rip whose name something (not a
    // folder) has already.
    enum class Existing {
        Replace, // replaced, as tar does
        Keep,    // left alone and told as a problem, "File exists" (tar -k)
        Skip,    // left alone and counted in Summary::skipped (tar --skip-old-files)
    };

    // The rip items of `plan` whose names something other than a folder has
    // in `baseFolder` already, in plan order; for asking before a rip.
    static std::vector<std::size_t> existingTargets(const BulkPlan &plan, const std::string &baseFolder);

    BulkExport(BulkPlan plan, std::shared_ptr<const OpenArchive> archive, std::string baseFolder);
    // Each file read from the archive of the stack it comes from.
    BulkExport(BulkPlan plan, std::shared_ptr<const ArchiveStack> archives, std::string baseFolder);

    // Pictures are encoded on this many threads beside the one that calls
    // step(), which mostly waits on the disk (by default as many as there
    // are processors: with one fewer, 10,000 pictures beside 100,000 files
    // took 45% of the rip's time, with as many 35%); 0 encodes them in
    // step() itself. Set before start().
    void setPictureThreads(int threads) { m_pictureThreads = threads; }
    // Small files are ripped on this many threads beside the one that
    // calls step() (by default as many as this process has processors,
    // when the plan has more files than one thread's run takes: the time
    // goes on the kernel's making of files, which goes on side by side in
    // folders of their own); 0 rips them in step() itself. Set before start().
    void setFileThreads(int threads) { m_fileThreads = threads; }
    // Set before start(); Replace unless told.
    void setExisting(Existing existing) { m_existing = existing; }
    // What the pictures of textures hold; set before start().
    void setPictureColours(PngColours colours) { m_pictureColours = colours; }
    ~BulkExport();
    BulkExport(const BulkExport &) = delete;
    BulkExport &operator=(const BulkExport &) = delete;

    // Creates the base folder (with every missing folder above it) when
    // missing, confirms it can be written and that the archive is still the
    // file it was read from. Throws IoError; then nothing has been ripped.
    void start();

    bool atEnd() const;

    // Rips the next file, or the next piece of a large one, and hands the
    // next picture to a picture thread (or writes it); with file threads,
    // hands runs of small files out instead and tells those that have
    // ended, waiting a little for the oldest. Once every file is done,
    // waits a little for pictures to come in. A file that fails is
    // reported and the run goes on with the next; a full disk, or an archive
    // found changed on disk, ends the run (the file being written is
    // removed) and throws IoError.
    void step();

    // Stops the run: the file being written, if any, is removed (each
    // file thread finishes or removes the one in hand first).
    void cancel();
    // Asks a step in hand to end early (a large picture is written in one
    // step); the caller then calls cancel(). Safe from any thread and from
    // a signal handler.
    void requestStop() { m_stopRequested.store(true, std::memory_order_relaxed); }

    const Progress &progress() const { return m_tally.progress(); }
    // The internal path of the file being ripped, or of the last one.
    const std::string &currentPath() const { return m_currentPath; }
    // The internal paths of the files written whole since the last call, in
    // the order they were finished (the plan's, but for pictures).
    std::vector<std::string> takeRipped() { return m_tally.takeRipped(); }
    const BulkPlan &plan() const { return m_plan; }
    Summary summary() const { return m_tally.summary(); }

private:
    void begin(const BulkPlan::Item &item, std::size_t index);
    void beginPicture(const BulkPlan::Item &item, std::size_t index, const Folder &folder);
    void lookAtArchive();
    void finishFile();
    void handOutRuns();
    void collectRuns();
    void tell(const std::vector<FileOutcome> &outcomes, std::size_t first, std::size_t end, const Folder &folder);
    void account(const FileOutcome &outcome);
    void drainRuns();
    void collectPictures(bool wait);
    void count(const PictureOutcome &outcome);
    void fail(const std::string &reason, int systemError = 0);
    [[noreturn]] void stopFor(const IoError &error);
    void discardCurrent();
    void failWith(const IoError &error);

    BulkPlan m_plan;
    std::shared_ptr<const ArchiveStack> m_archives;
    std::string m_base; // with a trailing '/'
    std::optional<RipReaders> m_readers; // from start()
    std::optional<RipFolders> m_folders; // from start()

    std::size_t m_next = 0;
    std::optional<PiecedFile> m_current; // a large file in hand
    std::size_t m_currentItem = 0;
    bool m_lastTextureFailed = false; // the last entry ripped, so its picture is not tried
    int m_pictureThreads = -1;
    int m_fileThreads = -1;
    std::unique_ptr<BulkFiles> m_files;
    std::optional<IoError> m_endedBy; // told by a file thread: the run ends with it
    Existing m_existing = Existing::Replace;
    PngColours m_pictureColours = PngColours::Rgb;
    std::unique_ptr<BulkPictures> m_pictures;
    BulkTally m_tally;
    std::string m_currentPath;
    std::atomic<bool> m_stopRequested = false;
};

} // namespace quarn
