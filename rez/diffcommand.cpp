// rez diff: what changed between two archives, file by file.

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "diff/archivediff.h"
#include "export/bulkplan.h"
#include "find/pathpattern.h"
#include "platform/binaryfile.h"
#include "export/bulkexport.h"
#include "rez/commands.h"
#include "rez/jsontext.h"
#include "rez/options.h"
#include "rez/numbers.h"
#include "rez/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace rez {

namespace {

// Two archives are prepared side by side, one on a second thread, and each becomes a Chosen
// holding a plan of its files. run() narrows both plans by the patterns, then moves them into an
// ArchiveDiff and steps it to its end before printing a line. After that move the plans are
// reached through the diff alone, while the archives in `after` still serve the rip of --extract.
// What goes wrong without ending the run is gathered in `trouble`, which outranks "differ" in the
// exit status.
constexpr const char *Usage = R"(Usage: rez diff [-q] [-s] [-i] [--match-case] [--json] [--extract DIR] OLD.rez NEW.rez [PATTERN...]
Compares two archives file by file, by the paths that "rez extract" writes
their files to, and prints one line per file that differs: "A PATH" for a
file only in NEW, "D PATH" for one only in OLD, "M PATH" for one in both
whose bytes differ. Paths are the same when they differ in case alone, as
the game finds files (letters paired as Windows-1252 pairs them, as
archives in load order are): a file of both is told by its path in NEW.
NEW's files come first, in its order, then those only OLD has, in its
order. A summary follows on standard error when it is a terminal.

  -s, --report-identical-files  also print "= PATH" for each file that is
                                the same in both
  -q, --quiet                   print nothing; the exit status tells
  -i, --ignore-case             patterns match letters of either case
      --match-case              paths are the same only in the same case,
                                letter for letter
      --json                    print one JSON object a line instead:
                                {"path": PATH, "change": "added",
                                "deleted", "modified" or "same",
                                "old_size": SIZE or null, "new_size": SIZE
                                or null}, the path in UTF-8
      --extract DIR             also rip NEW's added and modified files
                                into DIR as "rez extract -C DIR" would
                                (files there already are replaced)
  -h, --help                    show this help

Exit status, as diff and cmp: 0 when the chosen files are the same, 1 when
any differ, 2 for trouble (not an archive, a read failure, data past the end
of an archive, a file that cannot be compared), 64 for a usage error, 130
when interrupted.
)";

// As diff and cmp.
constexpr int ExitSame = 0;
// 1 is an answer here, not a failure, so a status of 1 from the shared helpers must be turned into
// ExitTrouble and never passed on.
constexpr int ExitDifferent = 1;
constexpr int ExitTrouble = 2;

// 48000 as "48,000".
std::string withThousands(int count)
{
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three:
        // "48000" has three left at i = 2, which gives "48,000". The first test keeps a comma off
        // the front of "480", the last one keeps it from following the sign of "-480".
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// Items a rip leaves out for their names or sizes, and refused directories,
// told as rez list tells them, with the archive they are in.
bool tellSkipped(const quarn::BulkPlan &plan, const std::string &archive)
{
    using Action = quarn::BulkPlan::Action;
    bool any = false;
    for (const quarn::BulkPlan::Item &item : plan.items()) {
        if (item.action == Action::Refused || item.action == Action::Duplicate) {
            report(plan.internalPath(item), plan.reasonFor(item) + " (in " + archive + ")");
            any = true;
        }
    }
    for (const quarn::BulkProblem &refused : plan.refusedDirectories()) {
        report(refused.path, refused.reason + " (in " + archive + ")");
        any = true;
    }
    return any;
}

// Whatever is not one of the three differences reads as "same", here and in markOf(). run() passes
// over entries with trouble before it comes to either, so none of them is printed as unchanged.
const char *changeName(quarn::ArchiveDiff::Change change)
{
    using Change = quarn::ArchiveDiff::Change;
    switch (change) {
    case Change::Added: return "added";
    case Change::Deleted: return "deleted";
    case Change::Changed: return "modified";
    default: return "same";
    }
}

// {"path": ..., "change": ..., "old_size": ..., "new_size": ...}
std::string jsonLine(const quarn::ArchiveDiff &diff, std::size_t index)
{
    const quarn::ArchiveDiff::Entry &entry = diff.entries()[index];
    // An entry's item is an index into the items of its own side's plan. NoItem must be ruled out
    // before indexing: it marks the side without the file, so a file only in NEW gets "old_size":
    // null.
    auto size = [](const quarn::BulkPlan &plan, std::uint32_t item) {
        return item == quarn::ArchiveDiff::NoItem ? std::string("null") : std::to_string(plan.items()[item].entry.size);
    };
    std::string line = "{\"path\": ";
    // No quotes are written around the path here, so they have to come from appendJsonString().
    appendJsonString(line, diff.path(index));
    line += ", \"change\": \"";
    line += changeName(entry.change);
    line += "\", \"old_size\": ";
    line += size(diff.oldPlan(), entry.oldItem);
    line += ", \"new_size\": ";
    line += size(diff.newPlan(), entry.newItem);
    line += "}\n";
    return line;
}

// Rips NEW's added and changed files into `folder` as rez extract does;
// whether all went well.
bool ripChanges(const quarn::ArchiveDiff &diff, std::shared_ptr<const quarn::ArchiveStack> archives,
                const std::string &folder, const std::string &archive, bool quiet)
{
    using Change = quarn::ArchiveDiff::Change;
    // A plan separate from the diff's, because keepItems() narrows it and the rip takes it over,
    // while run() still needs the diff for its counts afterwards.
    quarn::BulkPlan plan = diff.newPlan();
    // One flag for each item, in the plan's order. Deleted entries must not get here, as they have
    // no item in NEW and their index would lie outside the vector.
    std::vector<bool> keep(plan.items().size(), false);
    for (const quarn::ArchiveDiff::Entry &entry : diff.entries())
        if (entry.change == Change::Added || entry.change == Change::Changed)
            keep[entry.newItem] = true;
    plan.keepItems(keep);
    quarn::BulkExport rip(std::move(plan), std::move(archives), folder);
    try {
        rip.start();
        while (!rip.atEnd()) {
            // Looked at between steps, so a signal waits for the step in hand. The cancelled rip
            // then shows in its summary, which makes the result false.
            if (interrupted()) {
                rip.cancel();
                break;
            }
            rip.step();
        }
    } catch (const std::exception &error) {
        // A change of the archive during the rip is told under the archive's name; any other
        // failure is put down to the folder.
        if (!reportedChange(error, archive))
            report(folder, reasonOf(error));
        return false;
    }
    const quarn::BulkExport::Summary summary = rip.summary();
    // A nonzero systemError is an errno value and is told in the system's words; otherwise the
    // problem brings its own reason.
    for (const quarn::BulkProblem &problem : summary.problems)
        report(problem.path, problem.systemError ? std::strerror(problem.systemError) : problem.reason);
    if (!quiet && !summary.cancelled && summary.problems.empty())
        std::fprintf(stderr, "rez: ripped %s (%s) into %s\n", counted(summary.ripped, "file", "files").c_str(),
                     megabytes(summary.rippedBytes).c_str(), escaped(folder).c_str());
    return summary.problems.empty() && !summary.cancelled;
}

const char *markOf(quarn::ArchiveDiff::Change change)
{
    using Change = quarn::ArchiveDiff::Change;
    // Each mark ends in its space, as run() writes the path straight after it.
    switch (change) {
    case Change::Added: return "A ";
    case Change::Deleted: return "D ";
    case Change::Changed: return "M ";
    default: return "= ";
    }
}

int stopInterrupted()
{
    std::fputs("rez: interrupted\n", stderr);
    return ExitInterrupted;
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InDiff, Usage, options); done >= 0)
        return done;
    if (!options.added.empty())
        return usageError("diff compares two single archives; -a has no place here", Usage);
    // Both operands are read by index just below, so this must come first.
    if (options.operands.size() < 2)
        return usageError("no second archive given", Usage);
    const std::string oldArchive = options.operands[0];
    const std::string newArchive = options.operands[1];
    const std::vector<std::string> patterns(options.operands.begin() + 2, options.operands.end());
    const quarn::LetterCase letterCase = options.ignoreCase ? quarn::LetterCase::Ignore : quarn::LetterCase::Exact;

    // Done before the archives are read, so that a signal during the reading is answered by the
    // test after it.
    catchInterrupts();
    bool trouble = false;
    // The two archives are read at once; what there is to say of them is
    // said in their order.
    Opening openings[2];
    {
        // The jthread joins when this block ends, even if the other prepare() throws, so
        // openings[0] is complete before anything reads it. Each thread writes an element of its
        // own, which is why no lock is needed; the array is declared outside the block so that it
        // outlives the thread.
        std::jthread reading;
        try {
            reading = std::jthread([&] { openings[0] = prepare(oldArchive, {}); });
        } catch (const std::system_error &) {
            openings[0] = prepare(oldArchive, {}); // no thread to be had
        }
        openings[1] = prepare(newArchive, {});
    }
    if (interrupted())
        return stopInterrupted();
    Chosen before;
    Chosen after;
    // Handled one after the other, OLD first, so the messages keep their order though the reading
    // did not. A damaged archive is still compared, but the run then ends with 2.
    for (const auto &[opening, chosen] : {std::pair{&openings[0], &before}, std::pair{&openings[1], &after}}) {
        // choose() says 1 for a file it cannot read, where diff says 2.
        if (choose(std::move(*opening), *chosen) >= 0)
            return ExitTrouble;
        trouble = trouble || chosen->damaged;
    }

    // A pattern may choose files of one archive alone: what was added or deleted.
    const std::vector<std::string> unusedBefore = before.plan->select(patterns, letterCase);
    const std::vector<std::string> unusedAfter = after.plan->select(patterns, letterCase);
    // select() gives back the patterns that chose nothing. Only one that both plans give back is
    // an error: a pattern for a file added in NEW is in the first list but not in the second, and
    // passes.
    for (const std::string &pattern : unusedBefore) {
        if (std::find(unusedAfter.begin(), unusedAfter.end(), pattern) != unusedAfter.end()) {
            report(pattern, "not found in either archive");
            trouble = true;
        }
    }
    // The call stands left of || on purpose: with `trouble` first, an earlier problem would
    // short-circuit it and the skipped files would go untold. Both calls need the plans, so they
    // come before the move into the diff.
    trouble = tellSkipped(*before.plan, oldArchive) || trouble;
    trouble = tellSkipped(*after.plan, newArchive) || trouble;

    quarn::BinaryFile files[2];
    for (const auto &[archive, chosen, file] :
         {std::tuple{&oldArchive, &before, &files[0]}, std::tuple{&newArchive, &after, &files[1]}}) {
        // Nothing was added to either stack, so base() is the whole of it.
        try {
            *file = chosen->archives->base().reader();
        } catch (const std::exception &error) {
            if (!reportedChange(error, *archive))
                report(*archive, reasonOf(error));
            return ExitTrouble;
        }
    }
    // before.plan and after.plan are moved from here and must not be used below. The letter case
    // given here pairs paths and is separate from the one for patterns, with the opposite default:
    // paths ignore case unless --match-case, patterns heed it unless -i.
    quarn::ArchiveDiff diff(std::move(*before.plan), oldArchive, std::move(*after.plan), newArchive,
                            options.matchCase ? quarn::LetterCase::Exact : quarn::LetterCase::Ignore);
    try {
        diff.start(std::move(files[0]), std::move(files[1]));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "rez: %s\n", escaped(reasonOf(error), false).c_str());
        return ExitTrouble;
    }
    // An interrupt in this loop leaves standard output empty, since the lines are written only
    // once everything is compared.
    while (!diff.atEnd()) {
        if (interrupted())
            return stopInterrupted();
        diff.step();
    }

    using Change = quarn::ArchiveDiff::Change;
    Output out;
    const std::vector<quarn::ArchiveDiff::Entry> &entries = diff.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Change change = entries[i].change;
        // Tested before -q and the change itself, so a file that could not be compared is told on
        // every run and gets no mark.
        if (const quarn::ArchiveDiff::Trouble *why = diff.trouble(i)) {
            // The detail may be empty, and then `what` stands alone without the colon.
            const std::string error = why->systemError ? std::strerror(why->systemError) : why->error;
            report(diff.path(i), why->what + (error.empty() ? "" : ": " + error));
            trouble = true;
            continue;
        }
        if (options.quiet || (change == Change::Equal && !options.identical))
            continue;
        if (options.json) {
            out.write(jsonLine(diff, i));
            continue;
        }
        out.write(markOf(change));
        out.line(diff.path(i));
    }
    // Sends the list out before the rip starts, which may take long and has messages of its own.
    out.flush();
    if (!options.extractTo.empty()) {
        // Only the plan was moved out of `after`; its archives are still there for the rip to
        // read.
        if (!ripChanges(diff, after.archives, options.extractTo, newArchive, options.quiet))
            trouble = true;
    }
    // finish() gives a status of 0 or more when writing the output failed; whatever its value,
    // diff answers 2.
    if (out.finish() >= 0)
        trouble = true;
    // A signal during the rip has also set `trouble`. This test comes first so that such a run
    // ends as interrupted and not with 2.
    if (interrupted())
        return stopInterrupted();

    const quarn::ArchiveDiff::Counts counts = diff.counts();
    if (!options.quiet && ::isatty(STDERR_FILENO)) {
        std::string summary = withThousands(counts.added) + " added, " + withThousands(counts.deleted) + " deleted, "
                              + withThousands(counts.changed) + " changed, " + withThousands(counts.equal) + " equal";
        if (counts.trouble > 0)
            summary += ", " + withThousands(counts.trouble) + " not compared";
        std::fprintf(stderr, "%s\n", summary.c_str());
    }
    // Trouble wins over differences: three modified files and one that could not be compared give
    // 2, not 1.
    if (trouble)
        return ExitTrouble;
    return counts.added + counts.deleted + counts.changed > 0 ? ExitDifferent : ExitSame;
}

} // namespace

// A const at namespace scope is private to its file unless declared extern before, which
// rez/commands.h does; without that include the command would not link.
const Command DiffCommand{"diff", Usage, run};

} // namespace rez
