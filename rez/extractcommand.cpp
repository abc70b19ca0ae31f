// rez extract: rips the chosen files into folders that mirror the archive.

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkexport.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "rez/commands.h"
#include "rez/numbers.h"
#include "rez/options.h"
#include "rez/shell.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace rez {

namespace {

// The chosen files are ripped one step at a time, and the outcome is turned into messages and an
// exit status. choose() fills `chosen` with the archives and a plan, and a BulkExport takes the
// plan over. Between steps the loop in run() looks for a signal, collects the paths just written
// and redraws the progress line. What follows the loop works from the rip's summary, and the exit
// status is settled in order: a changed archive, an interruption, failed output, then problems
// with single files.
constexpr const char *Usage = R"(Usage: rez extract [-C DIR] [-q] [-v] [-i] [-k] [--png] ARCHIVE [PATTERN...]
Rips files into folders that mirror the archive's directories. Existing
files are replaced unless -k or --skip-old-files; each file is written under
a temporary name first, so a failed or interrupted rip never leaves half a
file. Progress shows on standard error when it is a terminal; a summary
follows unless -q or -v.

  -C, --directory DIR  rip into DIR (default: the current folder); a DIR
                       that is missing is created, with any missing folder
                       above it
  -q, --quiet          print nothing but errors
  -v, --verbose        print the path of each file written, once it is
                       complete
  -i, --ignore-case    patterns match letters of either case
  -k, --keep-old-files leave files that exist already as they are, and tell
                       each ("File exists"; exit status 1)
      --skip-old-files leave files that exist already as they are, silently
                       (not with -k, which tells them)
      --png            also write NAME.png beside each NAME.DTX texture
                       chosen (a file of that name in the archive, or an
                       earlier picture or folder of this rip, comes first
                       and the picture is told as a duplicate); pictures
                       are written on every processor while the files are
                       ripped
      --indexed        with --png: write each picture as an 8-bit palette
                       PNG holding the texture's 256 colours and each
                       pixel's index, for a paint program to edit and keep
                       (pictures of textures are written so anyway; this
                       makes it a promise)
  -a, --add ARCHIVE    load ARCHIVE over the archives before it (see
                       "Archives in load order" in rez --help): each file
                       is ripped from the archive it comes from
  -h, --help           show this help
)";

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InExtract, Usage, options); done >= 0)
        return done;
    if (options.indexed && !options.png)
        return usageError("option --indexed is for the pictures of --png", Usage);
    Chosen chosen;
    // Counts on parse() leaving at least one operand, the archive; whatever follows it is a
    // pattern.
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    // With --png each texture's picture is an item of the plan, right after
    // it, under the same rules as every file.
    const Planning planning{options.png ? quarn::BulkPlan::Pictures::Beside : quarn::BulkPlan::Pictures::None,
                            options.ignoreCase};
    // A result of 0 or more is an exit status that ends the run; a negative one means carry on.
    if (const int done = choose(options.operands[0], options.added, patterns, chosen, planning); done >= 0)
        return done;

    // From here on a signal stops the rip between two steps, and the file
    // in hand is removed. A reader of -v that goes away is a write error
    // told at the end, not a death that would leave the file in hand.
    catchInterrupts();
    std::signal(SIGPIPE, SIG_IGN);
    // The plan is moved away here and must not be used below. The archives are shared with the
    // rip, and `chosen` still answers for the changed archive's name and for damage.
    quarn::BulkExport rip(std::move(*chosen.plan), chosen.archives, options.directory);
    if (options.indexed)
        rip.setPictureColours(quarn::PngColours::Indexed);
    // With neither option the rip keeps its own way with existing files, which is to replace them.
    if (options.keepOld || options.skipOld)
        rip.setExisting(options.keepOld ? quarn::BulkExport::Existing::Keep : quarn::BulkExport::Existing::Skip);
    try {
        rip.start();
    } catch (const std::exception &error) {
        if (reportedChange(error, chosen.changedName()))
            return ExitArchiveChanged;
        report(options.directory, reasonOf(error));
        return ExitProblems;
    }

    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);
    const bool verboseToTerminal = options.verbose && ::isatty(STDOUT_FILENO);
    bool progressShown = false;
    // Starting the clock now means that a rip over within 100 ms never draws a progress line.
    auto lastShown = std::chrono::steady_clock::now();
    Output out;
    std::string stoppedBy;
    bool changed = false;
    // The files a step wrote whole, a step that ended the run included.
    const auto tellWritten = [&] {
        const std::vector<std::string> written = rip.takeRipped();
        if (!options.verbose || written.empty())
            return;
        // On a terminal the lines go where the progress line stands.
        if (verboseToTerminal && progressShown)
            std::fputs("\r\033[K", stderr);
        if (verboseToTerminal)
            progressShown = false;
        for (const std::string &path : written)
            out.line(path);
        // Shown at once, before the next progress line is drawn through the other stream. Into a
        // file or pipe the lines can wait for a later flush.
        if (verboseToTerminal)
            out.flush();
    };
    try {
        while (!rip.atEnd()) {
            if (interrupted()) {
                // The files finished before the cancel are still told, so that -v lists each one
                // that is in place.
                rip.cancel();
                tellWritten();
                break;
            }
            rip.step();
            tellWritten();
            const quarn::BulkExport::Progress &progress = rip.progress();
            const auto now = std::chrono::steady_clock::now();
            // Redrawn after more than 100 ms, however short the steps: with steps of 30 ms, the
            // fourth one draws, at 120 ms.
            if (showProgress && now - lastShown > std::chrono::milliseconds(100)) {
                lastShown = now;
                progressShown = true;
                std::fprintf(stderr, "\r%s/%s, %s of %s", grouped(progress.filesDone).c_str(),
                             counted(progress.filesTotal, "file", "files").c_str(),
                             megabytes(progress.bytesDone).c_str(), megabytes(progress.bytesTotal).c_str());
            }
        }
    } catch (const quarn::IoError &error) {
        // The step that threw may have completed files first, and those are told before the error
        // is sorted. A changed archive has an exit status of its own; any other error is kept as
        // text and told after the problems of single files.
        tellWritten();
        if (error.code() == quarn::FileChanged)
            changed = true;
        else
            stoppedBy = reasonOf(error);
    }
    // Clears the progress line so that the messages below start on an empty one.
    if (progressShown)
        std::fputs("\r\033[K", stderr);
    // Puts the paths of -v out ahead of the problems told on standard error.
    out.flush();

    const quarn::BulkExport::Summary summary = rip.summary();
    for (const quarn::BulkProblem &problem : summary.problems)
        report(problem.path, problem.systemError ? std::strerror(problem.systemError) : problem.reason);
    if (!options.quiet)
        reportNotFiles(summary.notFiles);
    if (!stoppedBy.empty())
        std::fprintf(stderr, "rez: stopped: %s\n", escaped(stoppedBy, false).c_str());
    // Comes before the other endings, so a changed archive decides the status even if a signal
    // came too. The loop kept only a flag, so the error is made anew for reportedChange(), and the
    // status of finish() is left unused.
    if (changed) {
        reportedChange(quarn::IoError(quarn::FileChanged), chosen.changedName());
        out.finish();
        return ExitArchiveChanged;
    }
    // The output is finished before the test for a signal, so a failed write is told in either
    // case, but its status is returned only if the run was not interrupted.
    const int outputFailed = out.finish();
    // A signal that came as the last picture was finishing found every file
    // whole: nothing was cut short, but the run still ends as interrupted.
    if (summary.cancelled || interrupted()) {
        std::fprintf(stderr, "rez: interrupted; %s not ripped\n",
                     counted(summary.cancelledFiles, "file was", "files were").c_str());
        return ExitInterrupted;
    }
    // Left out with -v, which has listed the files already, and after any problem, so that this
    // line does not read as full success.
    if (!options.quiet && !options.verbose && summary.problems.empty() && !chosen.damaged)
        std::fprintf(stderr, "rez: ripped %s (%s) into %s\n", counted(summary.ripped, "file", "files").c_str(),
                     megabytes(summary.rippedBytes).c_str(), escaped(options.directory).c_str());
    if (outputFailed >= 0)
        return outputFailed;
    // Success needs all three: no file with a problem, no error that ended the loop early, and an
    // archive that was not damaged to begin with.
    return summary.problems.empty() && stoppedBy.empty() && !chosen.damaged ? ExitOk : ExitProblems;
}

} // namespace

const Command ExtractCommand{"extract", Usage, run};

} // namespace rez
