// rez: lists and rips the files of a Quarn REZ archive from a shell.
//
//   rez list [-l] ARCHIVE [PATTERN...]
//   rez extract [-C DIR] [-q] [-v] [--png] ARCHIVE [PATTERN...]
//   rez picture ARCHIVE PATH [-o OUT.png]
//
// Exit status: 0 when every chosen entry was listed or ripped; 1 when any was
// skipped or failed (each told on standard error with its reason); 2 when the
// file is not an archive; 64 for a usage error.

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "export/bulkexport.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "platform/paths.h"
#include "preview/pngwriter.h"
#include "preview/textureimage.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <getopt.h>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// Every status is zero or more, because parse() and choose() use -1 to mean that the command
// should go on.
constexpr int ExitOk = 0;
constexpr int ExitProblems = 1;
constexpr int ExitNotAnArchive = 2;
constexpr int ExitUsage = 64;
// 130 is the shell's convention for a program ended by SIGINT, 128 + 2. It is returned after
// SIGTERM as well.
constexpr int ExitInterrupted = 130;

constexpr const char *Usage = R"(Usage: rez COMMAND [OPTION...] ARCHIVE [PATTERN...]
Lists and rips the files of a Quarn REZ archive.

Commands:
  list [-l] ARCHIVE [PATTERN...]
             print the path of each file, as extract would write it;
             -l adds size, position and type tag, and entries that are
             not files
  extract [-C DIR] [-q] [-v] [--png] ARCHIVE [PATTERN...]
             rip files into folders that mirror the archive's
             directories, in DIR (default: the current folder); -q
             quiet, -v name each file, --png also write NAME.png beside
             each NAME.DTX texture
  picture ARCHIVE PATH [-o OUT.png]
             write one DTX texture as a PNG picture

A PATTERN selects the files whose path matches it (shell-style: * and ?
match any character, / included) or that lie below a directory it names.
Without a pattern, every file is chosen.

Options:
  -h, --help     show this help, or a command's with "rez COMMAND --help"
  -V, --version  show the version

Exit status: 0 when every chosen file was listed or ripped, 1 when any was
skipped or failed, 2 when the file is not a REZ archive, 64 for a usage error.

Examples:
  rez list quarn.rez '*.DTX'          every texture's path
  rez extract -C out quarn.rez        everything, into out/
  rez extract quarn.rez textures/sky  one directory, into the current folder
  rez picture quarn.rez textures/sky/dusk.DTX -o dusk.png
)";

constexpr const char *ListUsage = R"(Usage: rez list [-l] ARCHIVE [PATTERN...]
Prints one line per file: the path that "rez extract" writes it to, in the
archive's order (a directory's files, then its sub-directories).

  -l, --long     also print size, position and type tag, and list entries
                 that are not files
  -h, --help     show this help
)";

constexpr const char *ExtractUsage = R"(Usage: rez extract [-C DIR] [-q] [-v] [--png] ARCHIVE [PATTERN...]
Rips files into folders that mirror the archive's directories. Existing
files are replaced; each file is written under a temporary name first, so a
failed or interrupted rip never leaves half a file.

  -C, --directory DIR  rip into DIR (default: the current folder)
  -q, --quiet          print nothing but errors
  -v, --verbose        print the path of each file ripped
      --png            also write NAME.png beside each NAME.DTX texture
  -h, --help           show this help
)";

constexpr const char *PictureUsage = R"(Usage: rez picture ARCHIVE PATH [-o OUT.png]
Writes the DTX texture at PATH (as "rez list" prints it) as a PNG picture at
its full size, by default as NAME.png in the current folder.

  -o, --output FILE    write the picture to FILE
  -h, --help           show this help
)";

// The handler does nothing but set this flag, as little else is allowed inside a signal handler.
// extract() looks at it between steps, so a file is not dropped halfway through a step.
volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int)
{
    g_interrupted = 1;
}

// Returns the status as well as printing, so a caller can end with "return usageError(...)". The
// message comes first and the help text after it.
int usageError(const std::string &message, const char *usage)
{
    std::fprintf(stderr, "rez: %s\n%s", message.c_str(), usage);
    return ExitUsage;
}

void report(const std::string &path, const std::string &reason)
{
    std::fprintf(stderr, "rez: %s: %s\n", path.c_str(), reason.c_str());
}

// Counts in millions of bytes, not in units of 1024: 3,145,728 bytes give "3.1 MB", and 10 bytes
// give "0.0 MB".
std::string megabytes(std::int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// Opens the archive and plans what the patterns choose. Returns an exit
// status when there is nothing to go on with.
struct Chosen {
    // The plan is built from this tree's root. Declared first, the tree is destroyed after the
    // plan.
    std::shared_ptr<quarn::DirectoryTree> tree;
    std::unique_ptr<quarn::BulkPlan> plan;
    // Also set when a pattern matches nothing. It means that the final status must be 1 even if
    // everything chosen goes well.
    bool damaged = false;
};

// Returns -1 when the caller can go on, with tree and plan filled in. A file that cannot be opened
// gives 1 and one that is no archive gives 2, both already reported and with the plan still null.
// A damaged archive is reported but used as far as it was read.
int choose(const std::string &archive, const std::vector<std::string> &patterns, Chosen &chosen)
{
    quarn::OpenResult opened;
    try {
        opened = quarn::openArchive(archive);
    } catch (const std::exception &error) {
        report(archive, error.what());
        return ExitProblems;
    }
    if (opened.status == quarn::OpenResult::Status::NotAnArchive) {
        std::fprintf(stderr, "%s\n", quarn::NotRezFileMessage);
        return ExitNotAnArchive;
    }
    if (opened.status == quarn::OpenResult::Status::Damaged) {
        // What was read before the damage is still worth having.
        report(archive, opened.failureMessage() + "; going on with what was read before");
        chosen.damaged = true;
    }
    chosen.tree = opened.tree;
    chosen.plan = std::make_unique<quarn::BulkPlan>(chosen.tree->root());
    // select() marks what the patterns choose and hands back those that matched nothing. Each is
    // reported, and the others still take effect.
    for (const std::string &pattern : chosen.plan->select(patterns)) {
        report(pattern, "not found in the archive");
        chosen.damaged = true;
    }
    return -1;
}

// One set of options serves all three commands. A command's own option tables decide which fields
// can change; the rest keep these defaults. After parse() returns -1, operands holds at least the
// archive, so operands[0] may be used.
struct Options {
    std::vector<std::string> operands;
    std::string directory = ".";
    std::string output;
    bool longList = false;
    bool png = false;
    bool quiet = false;
    bool verbose = false;
};

// Parses a command's options; returns an exit status when done already.
int parse(int argc, char **argv, const char *shortOptions, const option *longOptions, const char *usage,
          Options &options)
{
    // Scanning starts at 1 because main() passes argv shifted by one, which leaves the command's
    // name in place 0. With opterr at 0 getopt prints nothing itself, and the messages below take
    // its place.
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, shortOptions, longOptions, nullptr)) != -1) {
        switch (c) {
        case 'h': std::fputs(usage, stdout); return ExitOk;
        case 'l': options.longList = true; break;
        case 'C': options.directory = optarg; break;
        case 'q': options.quiet = true; break;
        case 'v': options.verbose = true; break;
        case 'o': options.output = optarg; break;
        // 'P' is only the code that the --png entry returns. It is not among the short options, so
        // -P is refused as unknown.
        case 'P': options.png = true; break;
        // The leading colon in each command's short options makes getopt return ':' for a missing
        // value instead of '?'. In "extract quarn.rez -C" optind has then moved past -C, so optind
        // - 1 names it.
        case ':': return usageError(std::string("option needs a value: ") + argv[optind - 1], usage);
        default: return usageError(std::string("unknown option: ") + argv[optind - 1], usage);
        }
    }
    // getopt_long moves the operands behind the options, so "picture ARCHIVE PATH -o FILE" works
    // too, and everything from optind on is an operand.
    for (int i = optind; i < argc; ++i)
        options.operands.emplace_back(argv[i]);
    if (options.operands.empty())
        return usageError("no archive given", usage);
    return -1;
}

// Walks the plan in its own order and prints the same paths that extract would write. Entries that
// extract would skip go to standard error with their reason and turn the status into 1.
int list(int argc, char **argv)
{
    static const option longOptions[] = {
        {"long", no_argument, nullptr, 'l'}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    Options options;
    if (const int done = parse(argc, argv, ":lh", longOptions, ListUsage, options); done >= 0)
        return done;
    Chosen chosen;
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    if (const int done = choose(options.operands[0], patterns, chosen); done >= 0)
        return done;

    using Action = quarn::BulkPlan::Action;
    bool problems = chosen.damaged;
    std::string out;
    for (const quarn::BulkPlan::Item &item : chosen.plan->items()) {
        const std::string path = chosen.plan->internalPath(item);
        if (item.action == Action::Refused || item.action == Action::Duplicate) {
            report(path, chosen.plan->reasonFor(item));
            problems = true;
            continue;
        }
        // Entries that are not files are left out silently and do not affect the status; only -l
        // shows them.
        if (item.action == Action::NotAFile && !options.longList)
            continue;
        if (options.longList) {
            std::string_view tag = item.entry.typeTag.view();
            // The tag ends at its first zero byte. Without one, find() returns npos and substr()
            // keeps the whole tag.
            tag = tag.substr(0, tag.find('\0'));
            char columns[64];
            // Five bytes at position 153 with the tag DTX give two right-aligned columns of 11,
            // then "DTX" padded to 4 and one more space before the path. snprintf cuts off what
            // would not fit into columns.
            std::snprintf(columns, sizeof columns, "%11d %11d %-4s ", item.entry.size, item.entry.position,
                          quarn::cp1252ToUtf8(tag).c_str());
            out += columns;
        }
        out += item.action == Action::NotAFile ? quarn::cp1252ToUtf8(item.entry.name.view()) + " (not a file)"
                                               : path;
        out += '\n';
        // Lines are gathered and written about 1 MiB at a time, which spares a write for each line
        // of a large archive. Messages on standard error go out at once, so they may appear before
        // lines that were listed earlier.
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    for (const quarn::BulkProblem &refused : chosen.plan->refusedDirectories()) {
        report(refused.path, refused.reason);
        problems = true;
    }
    return problems ? ExitProblems : ExitOk;
}

// Rips in small steps so that signals and progress are handled in between, then writes the
// pictures, and reports all problems at the end. A problem with one entry is collected in the
// summary; an IoError thrown by a step ends the rip.
int extract(int argc, char **argv)
{
    static const option longOptions[] = {{"directory", required_argument, nullptr, 'C'},
                                         {"quiet", no_argument, nullptr, 'q'},
                                         {"verbose", no_argument, nullptr, 'v'},
                                         {"png", no_argument, nullptr, 'P'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {nullptr, 0, nullptr, 0}};
    Options options;
    if (const int done = parse(argc, argv, ":C:qvh", longOptions, ExtractUsage, options); done >= 0)
        return done;
    Chosen chosen;
    const std::string &archive = options.operands[0];
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    if (const int done = choose(archive, patterns, chosen); done >= 0)
        return done;

    // The textures to write as pictures too, once ripped.
    std::vector<std::pair<std::string, quarn::BulkPlan::Item>> pictures;
    if (options.png)
        for (const quarn::BulkPlan::Item &item : chosen.plan->items())
            if (item.action == quarn::BulkPlan::Action::Rip && quarn::isDtxTexture(item.entry))
                pictures.emplace_back(chosen.plan->folderPath(item.folder), item);

    quarn::BulkExport rip(std::move(*chosen.plan), archive, options.directory);
    // start() fails when the target folder cannot be used, for example when part of its path is a
    // plain file. Nothing has been ripped yet, so the folder itself is reported.
    try {
        rip.start();
    } catch (const std::exception &error) {
        report(options.directory, error.what());
        return ExitProblems;
    }

    // Until here a signal ends the process in the usual way. From now on it only sets the flag,
    // and the loop cancels the export in an orderly way.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // Progress rewrites one line with control characters, which would only clutter a log file or a
    // pipe.
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);
    auto lastShown = std::chrono::steady_clock::now();
    int lastDone = 0;
    std::string stoppedBy;
    try {
        while (!rip.atEnd()) {
            if (g_interrupted) {
                rip.cancel();
                break;
            }
            rip.step();
            const quarn::BulkExport::Progress &progress = rip.progress();
            // currentPath() is read right after the step that raised filesDone, and lastDone keeps
            // a file that takes several steps from being named more than once.
            if (options.verbose && progress.filesDone != lastDone) {
                std::fprintf(stdout, "%s\n", rip.currentPath().c_str());
                lastDone = progress.filesDone;
            }
            const auto now = std::chrono::steady_clock::now();
            // At most ten updates a second, so that drawing the line does not slow down an archive
            // of many small files.
            if (showProgress && now - lastShown > std::chrono::milliseconds(100)) {
                lastShown = now;
                std::fprintf(stderr, "\r%d/%d files, %s of %s", progress.filesDone, progress.filesTotal,
                             megabytes(progress.bytesDone).c_str(), megabytes(progress.bytesTotal).c_str());
            }
        }
    } catch (const quarn::IoError &error) {
        stoppedBy = error.what();
    }
    // Returns to the start of the line and erases it, so the messages below do not run into the
    // rest of the progress line.
    if (showProgress)
        std::fputs("\r\033[K", stderr);

    // A copy, because failed pictures are added to its problems below.
    quarn::BulkExport::Summary summary = rip.summary();
    // After a full disk or a cancelled rip, no pictures are tried.
    if (stoppedBy.empty() && !summary.cancelled && !pictures.empty()) {
        std::unordered_set<std::string> failed;
        for (const quarn::BulkProblem &problem : summary.problems)
            failed.insert(problem.path);
        const std::string base = options.directory + (options.directory.ends_with('/') ? "" : "/");
        for (const auto &[folder, item] : pictures) {
            // Built the same way as the path in a problem, such as "textures/sky.DTX", so a
            // texture that could not be ripped gets no picture either. folder is empty or ends
            // with a slash.
            const std::string ripped = folder + quarn::ripFileName(item.entry);
            if (failed.contains(ripped) || g_interrupted)
                continue;
            const std::string picture = folder + quarn::cp1252ToUtf8(item.entry.name.view()) + ".png";
            try {
                // The pixels come from the archive again, not from the file just ripped. A texture
                // that cannot become a picture adds a problem under the picture's name, and its
                // DTX file stays.
                quarn::writePng(quarn::readTextureImage(archive, item.entry), base + picture);
                if (options.verbose)
                    std::fprintf(stdout, "%s\n", picture.c_str());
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
        std::fprintf(stderr, "rez: stopped: %s\n", stoppedBy.c_str());
    // An interruption takes precedence over other problems, which have been printed by now, and
    // gives 130 in place of 1.
    if (summary.cancelled) {
        std::fprintf(stderr, "rez: interrupted; %d files were not ripped\n", summary.cancelledFiles);
        return ExitInterrupted;
    }
    if (!options.quiet && !options.verbose && summary.problems.empty() && !chosen.damaged)
        std::fprintf(stderr, "rez: ripped %d files (%s) into %s\n", summary.ripped,
                     megabytes(summary.rippedBytes).c_str(), options.directory.c_str());
    // The condition is the whole chain of &&, which binds tighter than ?:. A single problem, a
    // stop or a damaged archive is enough for 1.
    return summary.problems.empty() && stoppedBy.empty() && !chosen.damaged ? ExitOk : ExitProblems;
}

// Finds one entry by its exact path and writes it as a PNG. The path is compared as text, so * and
// ? have no special meaning here, and the first match decides the result.
int picture(int argc, char **argv)
{
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    Options options;
    if (const int done = parse(argc, argv, ":o:h", longOptions, PictureUsage, options); done >= 0)
        return done;
    if (options.operands.size() != 2)
        return usageError("give the archive and the path of one texture", PictureUsage);
    const std::string &archive = options.operands[0];
    const std::string &path = options.operands[1];
    Chosen chosen;
    if (const int done = choose(archive, {}, chosen); done >= 0)
        return done;
    for (const quarn::BulkPlan::Item &item : chosen.plan->items()) {
        // Only entries that are not files are passed over. One that extract would refuse for its
        // name can still be written, given a file name with -o.
        if (item.action == quarn::BulkPlan::Action::NotAFile || chosen.plan->internalPath(item) != path)
            continue;
        if (!quarn::isDtxTexture(item.entry)) {
            report(path, "not a DTX texture");
            return ExitProblems;
        }
        const std::string name = quarn::cp1252ToUtf8(item.entry.name.view());
        const std::string out = options.output.empty() ? name + ".png" : options.output;
        try {
            // Without -o the file name comes from the archive, so it is checked before it is used
            // as a path. A name chosen by the user with -o is taken as it is.
            if (options.output.empty() && !quarn::isUsableFolderName(name))
                throw std::runtime_error("its name cannot name a file here; give one with -o");
            quarn::writePng(quarn::readTextureImage(archive, item.entry), out);
        } catch (const std::exception &error) {
            report(path, error.what());
            return ExitProblems;
        }
        // The picture was written, but an archive that was only partly read still gives 1.
        return chosen.damaged ? ExitProblems : ExitOk;
    }
    report(path, "not found in the archive");
    return ExitProblems;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usageError("no command given", Usage);
    // The first argument must be the command or one of the two general options. The command then
    // receives argv from its own name on, which is the layout parse() expects.
    const std::string command = argv[1];
    if (command == "-h" || command == "--help") {
        std::fputs(Usage, stdout);
        return ExitOk;
    }
    if (command == "-V" || command == "--version") {
        std::printf("rez (Quarn Ripper) %s\n", QUARN_VERSION);
        return ExitOk;
    }
    if (command == "list")
        return list(argc - 1, argv + 1);
    if (command == "extract")
        return extract(argc - 1, argv + 1);
    if (command == "picture")
        return picture(argc - 1, argv + 1);
    return usageError("unknown command: " + command, Usage);
}
