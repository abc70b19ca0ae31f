// rez list: the path of each chosen file, as extract would write it.

#include "export/bulkplan.h"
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

  -l, --long         also print size, position and type tag before each
                     path, and list the entries that are not files
  -i, --ignore-case  patterns match letters of either case
  -h, --help         show this help
)";

// "    size    position TAG  " before a path of a long listing.
std::string columnsOf(const quarn::EntryRecord &entry)
{
    std::string_view tag = entry.typeTag.view();
    tag = tag.substr(0, tag.find('\0'));
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%11d %11d ", entry.size, entry.position);
    std::string columns = numbers + escaped(quarn::cp1252ToUtf8(tag));
    columns.resize(std::max(columns.size(), std::size_t{24 + 4}), ' ');
    return columns + ' ';
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InList, Usage, options); done >= 0)
        return done;
    Chosen chosen;
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    if (const int done = choose(options.operands[0], patterns, chosen, {.ignoreCase = options.ignoreCase});
        done >= 0)
        return done;

    using Action = quarn::BulkPlan::Action;
    bool problems = chosen.damaged;
    Output out;
    for (const quarn::BulkPlan::Item &item : chosen.plan->items()) {
        if (item.action == Action::Refused || item.action == Action::Duplicate) {
            report(chosen.plan->internalPath(item), chosen.plan->reasonFor(item));
            problems = true;
            continue;
        }
        if (item.action == Action::NotAFile) {
            // Such an entry has no file name to rip to: its own name stands.
            if (options.longList) {
                out.write(columnsOf(item.entry));
                out.line(chosen.plan->folderPath(item.folder) + quarn::cp1252ToUtf8(item.entry.name.view())
                         + " (not a file)");
            }
            continue;
        }
        if (options.longList)
            out.write(columnsOf(item.entry));
        out.line(chosen.plan->internalPath(item));
    }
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
