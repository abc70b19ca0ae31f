// rez list: the path of each chosen file, as extract would write it.

#include "export/bulkplan.h"
#include "platform/codepage.h"
#include "rez/commands.h"
#include "rez/shell.h"

#include <cstdio>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez list [-l] ARCHIVE [PATTERN...]
Prints one line per file: the path that "rez extract" writes it to, in the
archive's order (a directory's files, then its sub-directories).

  -l, --long     also print size, position and type tag, and list entries
                 that are not files
  -h, --help     show this help
)";

int run(int argc, char **argv)
{
    static const option longOptions[] = {
        {"long", no_argument, nullptr, 'l'}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    Options options;
    if (const int done = parse(argc, argv, ":lh", longOptions, Usage, options); done >= 0)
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
        if (item.action == Action::NotAFile && !options.longList)
            continue;
        if (options.longList) {
            std::string_view tag = item.entry.typeTag.view();
            tag = tag.substr(0, tag.find('\0'));
            char columns[64];
            std::snprintf(columns, sizeof columns, "%11d %11d %-4s ", item.entry.size, item.entry.position,
                          escaped(quarn::cp1252ToUtf8(tag)).c_str());
            out += columns;
        }
        out += escaped(item.action == Action::NotAFile
                           ? quarn::cp1252ToUtf8(item.entry.name.view()) + " (not a file)"
                           : path);
        out += '\n';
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

} // namespace

const Command ListCommand{"list", Usage, run};

} // namespace rez
