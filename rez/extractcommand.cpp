// rez extract: rips the chosen files into folders that mirror the archive.

#include "export/bulkexport.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "preview/pngwriter.h"
#include "preview/textureimage.h"
#include "rez/commands.h"
#include "rez/shell.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <unordered_set>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez extract [-C DIR] [-q] [-v] [--png] ARCHIVE [PATTERN...]
Rips files into folders that mirror the archive's directories. Existing
files are replaced; each file is written under a temporary name first, so a
failed or interrupted rip never leaves half a file. Progress shows on
standard error when it is a terminal; a summary follows unless -q or -v.

  -C, --directory DIR  rip into DIR (default: the current folder); a DIR
                       that is missing is created, with any missing folder
                       above it
  -q, --quiet          print nothing but errors
  -v, --verbose        print the path of each file written, once it is
                       complete
      --png            also write NAME.png beside each NAME.DTX texture
  -h, --help           show this help
)";

int run(int argc, char **argv)
{
    static const option longOptions[] = {{"directory", required_argument, nullptr, 'C'},
                                         {"quiet", no_argument, nullptr, 'q'},
                                         {"verbose", no_argument, nullptr, 'v'},
                                         {"png", no_argument, nullptr, 'P'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {nullptr, 0, nullptr, 0}};
    Options options;
    if (const int done = parse(argc, argv, ":C:qvh", longOptions, Usage, options); done >= 0)
        return done;
    Chosen chosen;
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    if (const int done = choose(options.operands[0], patterns, chosen); done >= 0)
        return done;
    const std::string &archive = chosen.archivePath;

    // The textures to write as pictures too, once ripped.
    std::vector<std::pair<std::string, quarn::BulkPlan::Item>> pictures;
    if (options.png)
        for (const quarn::BulkPlan::Item &item : chosen.plan->items())
            if (item.action == quarn::BulkPlan::Action::Rip && quarn::isDtxTexture(item.entry))
                pictures.emplace_back(chosen.plan->folderPath(item.folder), item);

    // From here on a signal stops the rip between two steps, and the file
    // in hand is removed. A reader of -v that goes away is a write error
    // told at the end, not a death that would leave the file in hand.
    catchInterrupts();
    std::signal(SIGPIPE, SIG_IGN);
    quarn::BulkExport rip(std::move(*chosen.plan), archive, options.directory);
    try {
        rip.start();
    } catch (const std::exception &error) {
        report(options.directory, reasonOf(error));
        return ExitProblems;
    }

    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);
    const bool verboseToTerminal = options.verbose && ::isatty(STDOUT_FILENO);
    bool progressShown = false;
    auto lastShown = std::chrono::steady_clock::now();
    int lastRipped = 0;
    Output out;
    std::string stoppedBy;
    try {
        while (!rip.atEnd()) {
            if (interrupted()) {
                rip.cancel();
                break;
            }
            rip.step();
            const quarn::BulkExport::Progress &progress = rip.progress();
            if (options.verbose && progress.filesRipped != lastRipped) {
                lastRipped = progress.filesRipped;
                if (verboseToTerminal) {
                    // The line goes where the progress line stands.
                    if (progressShown)
                        std::fputs("\r\033[K", stderr);
                    progressShown = false;
                    out.line(rip.currentPath());
                    out.flush();
                } else {
                    out.line(rip.currentPath());
                }
            }
            const auto now = std::chrono::steady_clock::now();
            if (showProgress && now - lastShown > std::chrono::milliseconds(100)) {
                lastShown = now;
                progressShown = true;
                std::fprintf(stderr, "\r%d/%d files, %s of %s", progress.filesDone, progress.filesTotal,
                             megabytes(progress.bytesDone).c_str(), megabytes(progress.bytesTotal).c_str());
            }
        }
    } catch (const quarn::IoError &error) {
        stoppedBy = reasonOf(error);
    }
    if (progressShown)
        std::fputs("\r\033[K", stderr);
    out.flush();

    quarn::BulkExport::Summary summary = rip.summary();
    if (stoppedBy.empty() && !summary.cancelled && !pictures.empty()) {
        std::unordered_set<std::string> failed;
        for (const quarn::BulkProblem &problem : summary.problems)
            failed.insert(problem.path);
        const std::string base = options.directory + (options.directory.ends_with('/') ? "" : "/");
        for (const auto &[folder, item] : pictures) {
            const std::string ripped = folder + quarn::ripFileName(item.entry);
            if (failed.contains(ripped) || interrupted())
                continue;
            const std::string picture = folder + quarn::cp1252ToUtf8(item.entry.name.view()) + ".png";
            try {
                quarn::writePng(quarn::readTextureImage(archive, item.entry), base + picture);
                if (options.verbose)
                    std::fprintf(stdout, "%s\n", escaped(picture).c_str());
            } catch (const std::exception &error) {
                summary.problems.push_back({picture, error.what()});
            }
        }
    }
    for (const quarn::BulkProblem &problem : summary.problems)
        report(problem.path, problem.reason);
    if (!options.quiet && summary.notFiles > 0)
        std::fprintf(stderr, "rez: %d entries that are not files were left out\n", summary.notFiles);
    if (!stoppedBy.empty())
        std::fprintf(stderr, "rez: stopped: %s\n", escaped(stoppedBy, false).c_str());
    const int outputFailed = out.finish();
    if (summary.cancelled) {
        std::fprintf(stderr, "rez: interrupted; %d files were not ripped\n", summary.cancelledFiles);
        return ExitInterrupted;
    }
    if (!options.quiet && !options.verbose && summary.problems.empty() && !chosen.damaged)
        std::fprintf(stderr, "rez: ripped %d files (%s) into %s\n", summary.ripped,
                     megabytes(summary.rippedBytes).c_str(), escaped(options.directory).c_str());
    if (outputFailed >= 0)
        return outputFailed;
    return summary.problems.empty() && stoppedBy.empty() && !chosen.damaged ? ExitOk : ExitProblems;
}

} // namespace

const Command ExtractCommand{"extract", Usage, run};

} // namespace rez
