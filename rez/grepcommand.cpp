// rez grep: the files whose bytes hold a pattern, and where.

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "rez/commands.h"
#include "rez/options.h"
#include "rez/shell.h"
#include "search/contentsearch.h"
#include "search/searchpattern.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez grep [-i] [-l] [-c] [-b] [-q] [--hex] PATTERN ARCHIVE [PATH-PATTERN...]
Searches the bytes of the chosen files for PATTERN (text, searched as its
Windows-1252 bytes, or bytes in hex with --hex) and prints one line per
match: PATH:OFFSET:CONTEXT, the offset in bytes from the start of the file
and a few bytes around the match, decoded from Windows-1252 and escaped as
names are. Every position a match starts at counts: "aaa" is found twice in
"aaaa". A PATH-PATTERN chooses files as every command's PATTERN does. Each
archive is read once, front to back, so files come in the order their bytes
lie in the archives (of several, in load order), and each file is searched
in the version the last archive of the stack gives it.

  -a, --add ARCHIVE          load ARCHIVE over the archives before it (see
                             "Archives in load order" in rez --help)
  -i, --ignore-case          letters of either case match, as Windows-1252
                             pairs them, in PATTERN and PATH-PATTERNs
  -l, --files-with-matches   print only the path of each file that matches;
                             a file is read up to its first match
  -c, --count                print PATH:COUNT for each file that matches
  -b, --byte-offset          print each match's offset from the start of the
                             archive the file comes from instead
  -q, --quiet                print nothing; stop at the first match
      --hex                  PATTERN is bytes as pairs of hex digits, spaces
                             between them optional: "52 49 46 46"
  -h, --help                 show this help

Exit status, as grep's: 0 when a match was found, 1 when none was, 2 for
trouble (not an archive, a file that cannot be read or whose data lies
outside its archive, standard output not written), 64 for a usage error
(a bad PATTERN among them), 130 when interrupted. With -q a match found
is 0 whatever else happened.
)";

// As grep's.
constexpr int ExitFound = 0;
// Means the search ran cleanly and no chosen file held the pattern. Because 1 says this here,
// run() never passes ExitProblems on as it is; it turns it into ExitTrouble.
constexpr int ExitNone = 1;
constexpr int ExitTrouble = 2;

// Both polls of interrupted() in run() end here, so an interrupted search gives the same message
// and exit code whether it stops between two steps or after the last one.
int stopInterrupted()
{
    std::fputs("rez: interrupted\n", stderr);
    return ExitInterrupted;
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InGrep, Usage, options); done >= 0)
        return done;
    // Two operands are the least that make sense: the pattern, then the base archive. What follows
    // them are path patterns.
    if (options.operands.size() < 2)
        return usageError("no archive given", Usage);
    // Held in an optional because it is built inside the try block but used after it. A pattern
    // that cannot be compiled is a usage error, told before any archive is opened.
    std::optional<quarn::SearchPattern> pattern;
    try {
        // --ignore-case is handed to text() only; bytes given with --hex are compiled without a
        // letter case.
        pattern = options.hex ? quarn::SearchPattern::hex(options.operands[0])
                              : quarn::SearchPattern::text(options.operands[0], options.ignoreCase
                                                                                    ? quarn::LetterCase::Ignore
                                                                                    : quarn::LetterCase::Exact);
    } catch (const quarn::PatternError &error) {
        return usageError(error.what(), Usage);
    }
    // Operands 0 and 1 are the search pattern and the archive, so path patterns start at 2. With
    // just two operands the list is empty.
    const std::vector<std::string> patterns(options.operands.begin() + 2, options.operands.end());
    Chosen chosen;
    // A result of 0 or more means the command is over. ExitProblems becomes ExitTrouble here,
    // since a script would otherwise take it for "no match"; other codes pass through unchanged.
    if (const int done = choose(options.operands[1], options.added, patterns, chosen, {.ignoreCase = options.ignoreCase});
        done >= 0)
        return done == ExitProblems ? ExitTrouble : done;
    // Damage found while the archives were read counts as trouble from the start: the search still
    // runs over what could be read, but ends with 2 even if something matches, unless -q finds a
    // match.
    bool trouble = chosen.damaged;

    // Every file entry chosen, under the path a rip would give it; a name
    // a rip refuses still has bytes to search.
    std::vector<quarn::EntryRecord> entries;
    // Runs parallel to entries: the search numbers its files by their place in that list, and
    // items[number] leads back to the plan for the path. The pointers reach into chosen.plan,
    // which must therefore outlive them.
    std::vector<const quarn::BulkPlan::Item *> items;
    for (const quarn::BulkPlan::Item &item : chosen.plan->items()) {
        if (item.action == quarn::BulkPlan::Action::NotAFile || item.picture)
            continue;
        // Both lists grow together, after the skip above. Pushing to one alone would put later
        // matches under the wrong path.
        entries.push_back(item.entry);
        items.push_back(&item);
    }
    using Detail = quarn::ContentSearch::Detail;
    // Asks for the least work that answers the options. -q and -l are tested before -c, so -l -c
    // together prints bare paths without counts.
    const Detail detail = options.quiet || options.longList ? Detail::Files
                          : options.count                  ? Detail::Counts
                                                           : Detail::Matches;
    catchInterrupts();
    // The pattern and the entries are moved away, so from here on an entry is read through
    // search.files(), not through the local list.
    quarn::ContentSearch search(std::move(*pattern), chosen.archives, std::move(entries), detail);
    try {
        // Can already settle files before a byte is searched, which is why tellSettled() runs once
        // ahead of the loop. A failure here needs no flush, as no line has been added yet.
        search.start();
    } catch (const std::exception &error) {
        // reportedChange() gets the first say, to tell of an archive that changed on disk; any
        // other failure is reported under the first archive's name.
        if (!reportedChange(error, chosen.changedName()))
            report(chosen.names.front(), reasonOf(error));
        return ExitTrouble;
    }

    Output out;
    bool found = false;
    // Escaped for standard output, so a control character in a name cannot break a line. The
    // argument is the search's file number, not an index into the plan.
    auto pathOf = [&](std::uint32_t file) { return escaped(chosen.plan->internalPath(*items[file])); };
    // What is told of the files the last step (or the start) settled.
    auto tellSettled = [&] {
        using Status = quarn::ContentSearch::Status;
        for (const std::uint32_t f : search.settled()) {
            const quarn::ContentSearch::File &file = search.files()[f];
            const std::string &archive = chosen.names[file.entry.archive];
            switch (file.status) {
            case Status::Outside:
                report(chosen.plan->internalPath(*items[f]), "its data lies outside " + archive);
                trouble = true;
                break;
            case Status::Failed:
                report(chosen.plan->internalPath(*items[f]),
                       "cannot be read from " + archive + ": "
                           + (file.systemError ? std::strerror(file.systemError) : file.error));
                trouble = true;
                break;
            case Status::Searched:
                // A file searched to no avail is neither trouble nor a find, and prints nothing.
                if (file.count == 0)
                    break;
                // Set before the break below, because the main loop and the exit status need it
                // even when nothing is printed for the file.
                found = true;
                // In Matches detail the main loop has already printed this file's lines. -q runs
                // in Files detail, so it needs its own test to stay silent.
                if (options.quiet || detail == Detail::Matches)
                    break;
                // With -l the line is the path alone; with -c a file of three matches gives
                // "PATH:3".
                out.append(pathOf(f));
                if (detail == Detail::Counts) {
                    out.append(":");
                    out.append(std::to_string(file.count));
                }
                out.endLine();
                break;
            case Status::Waiting: break;
            }
        }
    };
    tellSettled();
    // Stands for "no file yet", so the first match always builds its path. Later matches in the
    // same file reuse lastPath instead of escaping the path again.
    std::uint32_t lastFile = UINT32_MAX;
    std::string lastPath; // of lastFile, escaped, with its ':'
    // With -q the loop ends as soon as a step has settled a matching file; the rest of the
    // archives is left unread.
    while (!search.atEnd() && !(options.quiet && found)) {
        if (interrupted())
            return stopInterrupted();
        try {
            search.step();
        } catch (const std::exception &error) {
            // Flushes the matches found so far, so they come out ahead of the error message. The
            // result can be ignored, since the command ends with ExitTrouble either way.
            out.finish();
            if (!reportedChange(error, chosen.changedName()))
                report(chosen.names.front(), reasonOf(error));
            return ExitTrouble;
        }
        for (const quarn::ContentSearch::Match &match : search.matches()) {
            if (match.file != lastFile) {
                lastFile = match.file;
                lastPath = pathOf(match.file) + ":";
            }
            out.append(lastPath);
            // A match 16 bytes into a file that starts at 1000 in its archive prints 16, or 1016
            // with -b.
            const std::int64_t offset
                = match.offset + (options.byteOffset ? search.files()[match.file].entry.position : 0);
            out.append(std::to_string(offset));
            out.append(":");
            // The context is raw archive bytes and goes through appendText() to be decoded and
            // escaped; the path was escaped earlier and must not be escaped twice.
            out.appendText(search.context(match));
            out.endLine();
        }
        // Comes after the matches of the step, so a file that fails part way has its found lines
        // added before the failure is told.
        tellSettled();
    }
    // A negative result means the output was written. An interrupt keeps its own code; any other
    // failure to write becomes ExitTrouble.
    if (const int failed = out.finish(); failed >= 0)
        return failed == ExitInterrupted ? failed : ExitTrouble;
    if (interrupted())
        return stopInterrupted();
    // Must stand before the test for trouble: with -q a find wins over files that could not be
    // read.
    if (options.quiet && found)
        return ExitFound;
    if (trouble)
        return ExitTrouble;
    return found ? ExitFound : ExitNone;
}

} // namespace

const Command GrepCommand{"grep", Usage, run};

} // namespace rez
