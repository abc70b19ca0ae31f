// rez cat: the bytes of files of an archive, unchanged, on standard output.

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "rez/commands.h"
#include "rez/options.h"
#include "rez/shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez cat [-f] ARCHIVE PATH...
Writes the bytes of the file at each PATH (as "rez list" prints it) to
standard output unchanged, one file after another in the order given, as
"unzip -p" and "tar -xO" do. A PATH that names no file (a directory,
nothing, an entry that is not a file) is told on standard error, the other
files are still written, and the exit status is 1. Standard output that is
a terminal is refused with exit status 1, as gzip and zstd refuse it,
unless -f. A failed write (a full disk, a reader gone) stops the run and is
told, with exit status 1.

  -f, --force          write to a terminal all the same
  -a, --add ARCHIVE    load ARCHIVE over the archives before it (see
                       "Archives in load order" in rez --help): each PATH
                       is the version the stack shows
  -h, --help           show this help
)";

// Copied a piece at a time, so that a signal is seen within one piece; the
// kernel moves each piece without it passing through our memory where it
// can, and the memory used stays the same whatever the files' sizes.
constexpr std::int64_t Piece = 64 * 1024 * 1024;

// The most an unprivileged process may make a pipe hold, by default.
constexpr int PipeBytes = 1024 * 1024;

// The plan's file items and folders that the paths asked for name.
struct Found {
    std::unordered_map<std::string, const quarn::BulkPlan::Item *> files; // the first of each path
    std::unordered_set<std::string> folders;
};

Found find(const quarn::BulkPlan &plan, const std::vector<std::string> &paths)
{
    const std::unordered_set<std::string> wanted(paths.begin(), paths.end());
    Found found;
    for (const quarn::BulkPlan::Item &item : plan.items()) {
        // An entry that is not a file has no file name: "rez list -l" shows
        // it by its own name.
        std::string path = item.action == quarn::BulkPlan::Action::NotAFile
                               ? plan.folderPath(item.folder) + quarn::cp1252ToUtf8(item.entry.name.view())
                               : plan.internalPath(item);
        if (wanted.contains(path))
            found.files.emplace(std::move(path), &item);
    }
    for (int folder = 0; folder < plan.folderCount(); ++folder) {
        std::string path = plan.folderPath(static_cast<std::uint32_t>(folder));
        if (!path.empty())
            path.pop_back(); // its '/'
        if (wanted.contains(path))
            found.folders.insert(std::move(path));
    }
    return found;
}

// The archive of the stack that standard output is, or null. Writing there
// would change the archive as it is read.
const std::string *archiveAtStandardOutput(const Chosen &chosen)
{
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) != 0)
        return nullptr;
    for (int i = 0; i < chosen.archives->count(); ++i) {
        const quarn::ArchiveIdentity &identity = chosen.archives->archive(i).identity();
        if (identity.device == out.st_dev && identity.inode == out.st_ino)
            return &chosen.names[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

enum class Copied { Whole, Skipped, Stopped };

// Writes the entry's bytes to `out`. Returns Skipped when the entry's data
// could not be read (told), Stopped when the run must end with `status`
// (told too).
Copied copyEntry(const Chosen &chosen, const quarn::EntryRecord &entry, const std::string &path,
                 quarn::BinaryFile &out, int &status)
{
    const quarn::OpenArchive &archive = chosen.archives->archiveOf(entry);
    if (!archive.holds(entry.position, entry.size)) {
        report(path, entry.position < 0 ? quarn::ripReason::DataBeforeArchive : quarn::ripReason::DataPastEnd);
        return Copied::Skipped;
    }
    try {
        quarn::BinaryFile data = archive.reader();
        data.seek(entry.position);
        for (std::int64_t left = entry.size; left > 0;) {
            if (interrupted()) {
                report(path, "interrupted; the rest of the file was not written");
                status = ExitInterrupted;
                return Copied::Stopped;
            }
            const std::int64_t piece = std::min(left, Piece);
            data.copyTo(out, piece);
            left -= piece;
            // Bytes of a file rewritten meanwhile are never passed off as
            // the entry's: the run ends, and says so.
            archive.checkUnchanged(quarn::OpenArchive::Look::File);
        }
    } catch (const std::exception &error) {
        // The archive was read whole at the start and holds the entry: what
        // fails now is the output, unless the archive changed meanwhile.
        if (reportedChange(error, chosen.changedName())
            || (!archive.unchanged() && reportedChange(quarn::IoError(quarn::FileChanged), chosen.changedName()))) {
            status = ExitArchiveChanged;
            return Copied::Stopped;
        }
        const auto *io = dynamic_cast<const quarn::IoError *>(&error);
        if (io && io->code() == quarn::ReadBeyondEndOfFile) {
            report(path, quarn::ripReason::DataPastEnd);
            return Copied::Skipped;
        }
        report("standard output", reasonOf(error));
        status = ExitProblems;
        return Copied::Stopped;
    }
    return Copied::Whole;
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InCat, Usage, options); done >= 0)
        return done;
    if (options.operands.size() < 2)
        return usageError("give the archive and the path of at least one file", Usage);
    // A file's bytes on a terminal can retitle it, move its cursor or
    // leave it unusable.
    if (!options.force && ::isatty(STDOUT_FILENO)) {
        std::fputs("rez: refusing to write binary data to a terminal; use -f to force\n", stderr);
        return ExitProblems;
    }
    Chosen chosen;
    if (const int done = choose(options.operands[0], options.added, {}, chosen); done >= 0)
        return done;
    if (const std::string *archive = archiveAtStandardOutput(chosen)) {
        report("standard output", "that is the archive " + *archive + " itself; nothing was written");
        return ExitProblems;
    }
    catchInterrupts();
    // A reader that goes away is a write error told, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        report("standard output", reasonOf(quarn::IoError(errno)));
        return ExitProblems;
    }
    quarn::BinaryFile out = quarn::BinaryFile::adoptForWriting(fd);
    // The kernel hands a pipe as many pages at a time as it holds, 16 by
    // default: 1 GiB into "wc -c" took 0.54 s so, and 0.15 s through a
    // pipe of 1 MiB (cat's read and write, 0.84 s). Where the system allows
    // no larger pipe, it stays as it is.
    if (struct stat st {}; ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        [[maybe_unused]] const int ignored = ::fcntl(fd, F_SETPIPE_SZ, PipeBytes);

    const std::vector<std::string> paths(options.operands.begin() + 1, options.operands.end());
    const Found found = find(*chosen.plan, paths);
    bool problems = chosen.damaged;
    for (const std::string &path : paths) {
        const auto file = found.files.find(path);
        if (file == found.files.end()) {
            report(path, found.folders.contains(path) ? "a directory, not a file" : "not found in the archive");
            problems = true;
            continue;
        }
        if (file->second->action == quarn::BulkPlan::Action::NotAFile) {
            report(path, quarn::ripReason::NotAFile);
            problems = true;
            continue;
        }
        int status = ExitOk;
        switch (copyEntry(chosen, file->second->entry, path, out, status)) {
        case Copied::Whole: break;
        case Copied::Skipped: problems = true; break;
        case Copied::Stopped: return status;
        }
    }
    return problems ? ExitProblems : ExitOk;
}

} // namespace

const Command CatCommand{"cat", Usage, run};

} // namespace rez
