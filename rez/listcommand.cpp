// rez list: the path of each chosen file, as extract would write it.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "find/pathpattern.h"
#include "platform/codepage.h"
#include "rez/commands.h"
#include "rez/listing.h"
#include "rez/options.h"
#include "rez/ripwalk.h"
#include "rez/shell.h"

#include <algorithm>

namespace rez {

namespace {

// The first line must begin with "Usage: " and hold the whole synopsis: the general help cuts it
// off at the first newline and prints the rest below a heading.
constexpr const char *Usage = R"(Usage: rez list [-l] [-i] [-0 | --json] ARCHIVE [PATTERN...]
Prints one line per file: the path that "rez extract" writes it to, in the
archive's order (a directory's files, then its sub-directories). Entries
that are not files are left out; with -l they are listed as FOLDER/NAME
(not a file).

  -a, --add ARCHIVE  load ARCHIVE over the archives before it (see
                     "Archives in load order" in rez --help)
  -l, --long         also print size, position and type tag before each
                     path, and list the entries that are not files; of
                     several archives, also the archive the file comes from
      --shadowed     print only the files a later archive replaces, one a
                     line: the path, a tab, the archive it is in, a tab, and
                     the archive that replaces it
  -0, --null         end each path (each line of -l or --shadowed) with a
                     NUL instead of a newline, and print names as they are,
                     unescaped, for "xargs -0"
      --json         print JSON Lines: an object a line for each file, with
                     "path", "size", "position", "tag" and "archive" (the
                     archive as given that holds it; with --shadowed also
                     "replacedBy", the one that replaces it); names are in
                     UTF-8, every control character written as \u00XX; not
                     with -0 or -l
  -i, --ignore-case  patterns match letters of either case
  -h, --help         show this help
)";

// The versions later archives replace, chosen by the patterns.
int listShadowed(const Options &options, const Chosen &chosen, const std::vector<std::string> &patterns)
{
    // Compiled in the order given, so compiled, used and patterns share one index.
    std::vector<quarn::PathPattern> compiled;
    for (const std::string &pattern : patterns)
        compiled.emplace_back(pattern, options.ignoreCase ? quarn::LetterCase::Ignore : quarn::LetterCase::Exact);
    std::vector<bool> used(compiled.size(), false);
    Listing listing(options, chosen);
    std::string path;
    for (const quarn::ShadowedEntry &version : chosen.archives->shadowed()) {
        const std::string &folder = chosen.archives->shadowedFolder(version);
        // Without patterns every replaced version is listed, and no path needs to be built for
        // matching.
        bool chosenByAny = compiled.empty();
        if (!compiled.empty()) {
            // Patterns are matched against the plain UTF-8 path, not the escaped one that gets
            // printed. The folder comes as the archive's own bytes, so it is decoded here, while
            // the listing below receives it undecoded.
            path = quarn::cp1252ToUtf8(folder) + quarn::ripFileName(version.entry);
            // Does not stop at the first match: each pattern that fits must be marked as used, or
            // it would be reported below as having matched nothing.
            for (std::size_t i = 0; i < compiled.size(); ++i)
                if (compiled[i].matches(path))
                    chosenByAny = used[i] = true;
        }
        if (chosenByAny)
            listing.shadowed(version, folder);
    }
    bool problems = chosen.damaged;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!used[i] && !compiled.empty()) {
            report(patterns[i], "no file of this path is replaced");
            problems = true;
        }
    // A failure to write the output decides the exit code ahead of any problem found in the
    // archives.
    if (const int failed = listing.finish(); failed >= 0)
        return failed;
    return problems ? ExitProblems : ExitOk;
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InList, Usage, options); done >= 0)
        return done;
    Chosen chosen;
    // Operand 0 is the archive. These patterns are not given to choose(), which gets an empty
    // list.
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    // No plan: the patterns choose as the tree is walked, or (of the
    // shadowed versions, whose paths the merged view may not have) among
    // those versions.
    if (const int done = choose(options.operands[0], options.added, {}, chosen,
                                {.ignoreCase = options.ignoreCase, .plan = false});
        done >= 0)
        return done;
    // Leaves before the tree is walked, since the walk sees the merged view and the replaced
    // versions are kept apart from it.
    if (options.shadowed)
        return listShadowed(options, chosen, patterns);

    // What is told of the entries waits, where patterns are given, until
    // those that chose nothing are told, as they are first.
    std::vector<quarn::BulkProblem> held;
    bool problems = chosen.damaged;
    // Handles an entry that would not be ripped: it prints no record, but makes the command end
    // with ExitProblems. Without patterns the reason is told at once, otherwise it waits in held.
    auto tell = [&](const quarn::DirectoryNode &directory, const quarn::EntryRecord &entry, std::string reason) {
        std::string path = quarn::BulkPlan::mirroredFolder(directory) + quarn::ripFileName(entry);
        if (patterns.empty())
            report(path, reason);
        else
            held.push_back({std::move(path), std::move(reason)});
        problems = true;
    };

    using Verdict = RipWalk::Verdict;
    // Walks the merged tree one directory at a time and gives a verdict for each entry, so records
    // can be written as the walk goes on.
    RipWalk walk(chosen.archives->tree().root(), patterns,
                 options.ignoreCase ? quarn::LetterCase::Ignore : quarn::LetterCase::Exact);
    Listing listing(options, chosen);
    std::string folder;                  // the directory's folder as records hold it, with its '/'
    // Lets one string serve the whole walk. With TEXTURES/ at level 1 ending at 9 and SKY/ below
    // it ending at 13, the next directory of level 2 cuts the string back to 9 and adds its own
    // name.
    std::vector<std::size_t> folderEnds; // where each level's folder ends in it
    while (walk.next()) {
        const quarn::DirectoryNode &directory = walk.directory();
        const auto level = static_cast<std::size_t>(directory.level());
        // Drops the ends of deeper levels left from the previous branch and makes room for this
        // one.
        folderEnds.resize(level + 1);
        // The root adds no text, so its files are listed without a folder in front.
        if (level == 0) {
            folder.clear();
        } else {
            // Relies on the walk giving a directory before those below it: the parent's end must
            // already be stored for this branch.
            folder.resize(folderEnds[level - 1]);
            // The text is added in the listing's own form, escaped or plain, so folder can be
            // printed as it is. Its length may therefore differ from that of the name in the
            // archive.
            listing.appendFolderText(folder, directory.text());
            folder += '/';
        }
        // Recorded after the '/', so a child's name can follow directly.
        folderEnds[level] = folder.size();

        const std::vector<Verdict> &verdicts = walk.verdicts();
        // Verdicts and entries share their order: verdict number row belongs to entry number row
        // of this directory.
        for (std::size_t row = 0; row < verdicts.size(); ++row) {
            const quarn::EntryRecord &entry = directory.entries()[static_cast<int>(row)];
            switch (verdicts[row]) {
            case Verdict::File: listing.file(entry, folder); break;
            // Left out silently without -l; such an entry is no problem and does not change the
            // exit code.
            case Verdict::NotAFile:
                if (options.longList)
                    listing.notAFile(entry, folder);
                break;
            case Verdict::Refused: tell(directory, entry, quarn::entryProblem(entry)); break;
            case Verdict::Duplicate: tell(directory, entry, quarn::ripReason::Duplicate); break;
            case Verdict::Unchosen: break;
            }
        }
    }
    // Can only be asked once the walk is over, as a pattern may match in the last directory.
    for (const std::string &pattern : walk.unusedPatterns()) {
        report(pattern, "not found in the archive");
        problems = true;
    }
    // Empty when no patterns were given, because tell() has then reported each entry on the spot.
    for (const quarn::BulkProblem &entry : held)
        report(entry.path, entry.reason);
    for (const quarn::BulkProblem &refused : walk.refusedDirectories()) {
        report(refused.path, refused.reason);
        problems = true;
    }
    if (const int failed = listing.finish(); failed >= 0)
        return failed;
    return problems ? ExitProblems : ExitOk;
}

} // namespace

// main() passes its arguments on from the second, so run() sees "list" as argv[0].
const Command ListCommand{"list", Usage, run};

} // namespace rez
