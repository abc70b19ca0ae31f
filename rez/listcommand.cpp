// rez list: the path of each chosen file, as extract would write it.

#include "archive/archivestack.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "find/pathpattern.h"
#include "platform/codepage.h"
#include "rez/commands.h"
#include "rez/options.h"
#include "rez/shell.h"

#include <algorithm>
#include <cstdio>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez list [-l] [-i] ARCHIVE [PATTERN...]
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
  -i, --ignore-case  patterns match letters of either case
  -h, --help         show this help
)";

// "    size    position TAG  " before a path of a long listing.
std::string columnsOf(const quarn::EntryRecord &entry)
{
    // The tag is cut at its first NUL. A tag without one stays whole, since find then gives npos
    // and substr takes everything.
    std::string_view tag = entry.typeTag.view();
    tag = tag.substr(0, tag.find('\0'));
    // Each number takes at most 11 characters, as -2147483648 does, so the two with their spaces
    // make 24 and the closing NUL fits easily.
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%11d %11d ", entry.size, entry.position);
    std::string columns = numbers + escaped(quarn::cp1252ToUtf8(tag));
    // Pads to 24 characters of numbers and 4 of tag. "DTX" gives 27 and gets one space, then the
    // separator makes 29. The max keeps a tag that escaping made longer than 4 from being cut; its
    // line just runs wider.
    columns.resize(std::max(columns.size(), std::size_t{24 + 4}), ' ');
    return columns + ' ';
}

// Each archive's name padded to the longest of the stack, and a space.
std::vector<std::string> archiveColumns(const Chosen &chosen)
{
    // The width is taken from the escaped names because those are what is printed. For "a.rez" and
    // "patch.rez" it is 9, so both columns become 10 characters long.
    std::size_t width = 0;
    for (const std::string &name : chosen.names)
        width = std::max(width, escaped(name).size());
    std::vector<std::string> columns;
    for (const std::string &name : chosen.names) {
        columns.push_back(escaped(name));
        columns.back().resize(width + 1, ' ');
    }
    // The columns stand in the order of chosen.names, so an entry's archive number indexes them
    // directly.
    return columns;
}

// The versions later archives replace, chosen by the patterns.
int listShadowed(const Options &options, const Chosen &chosen, const std::vector<std::string> &patterns)
{
    // One compiled pattern stands for each pattern given, at the same index. The used flags and
    // the closing loop over patterns rely on that.
    std::vector<quarn::PathPattern> compiled;
    for (const std::string &pattern : patterns)
        compiled.emplace_back(pattern, options.ignoreCase ? quarn::LetterCase::Ignore : quarn::LetterCase::Exact);
    std::vector<bool> used(compiled.size(), false);
    Output out;
    for (const quarn::ShadowedEntry &version : chosen.archives->shadowed()) {
        const std::string path
            = quarn::cp1252ToUtf8(chosen.archives->shadowedFolder(version)) + quarn::ripFileName(version.entry);
        // Without patterns every replaced version is chosen. Otherwise one match is enough.
        bool chosenByAny = compiled.empty();
        // The loop goes on after a match so that every pattern that fits gets its mark. Stopping
        // at the first would make "textures" look unused after "*.DTX" had already taken the same
        // files.
        for (std::size_t i = 0; i < compiled.size(); ++i)
            if (compiled[i].matches(path))
                chosenByAny = used[i] = true;
        if (!chosenByAny)
            continue;
        // The long columns carry no archive name here, unlike in the normal listing, because the
        // line itself names both archives.
        if (options.longList)
            out.write(columnsOf(version.entry));
        out.write(escaped(path) + '\t' + escaped(chosen.names[version.entry.archive]) + '\t');
        out.line(chosen.names[version.by]);
    }
    bool problems = chosen.damaged;
    // A pattern that matched nothing is told by its own text and makes the exit status 1, even
    // when other patterns found files.
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!used[i] && !compiled.empty()) {
            report(patterns[i], "no file of this path is replaced");
            problems = true;
        }
    // Failed output outranks the problems found, since the reader may have got only part of the
    // list.
    if (const int failed = out.finish(); failed >= 0)
        return failed;
    return problems ? ExitProblems : ExitOk;
}

// Lists from the same plan that extract carries out, which is why the printed paths and the
// refusals agree with a real rip. Nothing is read out of the files themselves here; the entries
// already hold size, position and tag.
int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InList, Usage, options); done >= 0)
        return done;
    Chosen chosen;
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    // The shadowed versions are chosen by the patterns here: the merged
    // view may have none of their paths.
    const std::vector<std::string> &planned = options.shadowed ? std::vector<std::string>() : patterns;
    if (const int done
        = choose(options.operands[0], options.added, planned, chosen, {.ignoreCase = options.ignoreCase});
        done >= 0)
        return done;
    // This has to wait for choose, which loads the archives and so fills the record of what
    // replaced what.
    if (options.shadowed)
        return listShadowed(options, chosen, patterns);
    // Of several archives, -l tells where each file comes from.
    const std::vector<std::string> fromColumns
        = options.longList && chosen.archives->count() > 1 ? archiveColumns(chosen) : std::vector<std::string>();

    using Action = quarn::BulkPlan::Action;
    bool problems = chosen.damaged;
    Output out;
    // Each item goes one of three ways: refused and duplicate ones are reported as problems,
    // entries that are not files show only with -l, and the rest are printed as paths.
    for (const quarn::BulkPlan::Item &item : chosen.plan->items()) {
        // These have no line in the list because extract would not write them. The listing goes on
        // with the next item, and the exit status tells of them at the end.
        if (item.action == Action::Refused || item.action == Action::Duplicate) {
            report(chosen.plan->internalPath(item), chosen.plan->reasonFor(item));
            problems = true;
            continue;
        }
        if (item.action == Action::NotAFile) {
            // Such an entry has no file name to rip to: its own name stands.
            if (options.longList) {
                // The columns are the same as for a file, so the paths below each other still line
                // up.
                out.write(columnsOf(item.entry));
                if (!fromColumns.empty())
                    out.write(fromColumns[item.entry.archive]);
                out.line(chosen.plan->folderPath(item.folder) + quarn::cp1252ToUtf8(item.entry.name.view())
                         + " (not a file)");
            }
            continue;
        }
        if (options.longList)
            out.write(columnsOf(item.entry));
        // An empty fromColumns stands for "no archive column": it is filled only for -l with more
        // than one archive. Indexing it without this test would run past its end.
        if (!fromColumns.empty())
            out.write(fromColumns[item.entry.archive]);
        out.line(chosen.plan->internalPath(item));
    }
    // Refused directories are kept beside the items rather than among them, so the loop above has
    // not told them.
    for (const quarn::BulkProblem &refused : chosen.plan->refusedDirectories()) {
        report(refused.path, refused.reason);
        problems = true;
    }
    if (const int failed = out.finish(); failed >= 0)
        return failed;
    return problems ? ExitProblems : ExitOk;
}

} // namespace

const Command ListCommand{"list", Usage, run};

} // namespace rez
