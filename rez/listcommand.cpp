// rez list: the path of each chosen file, as extract would write it.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "find/pathpattern.h"
#include "platform/codepage.h"
#include "rez/commands.h"
#include "rez/options.h"
#include "rez/ripwalk.h"
#include "rez/shell.h"

#include <algorithm>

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

// The type tag as the file name has it: up to a NUL in it.
std::string_view fileTag(const quarn::EntryRecord &entry)
{
    const std::string_view tag = entry.typeTag.view();
    std::size_t length = 0;
    while (length < tag.size() && tag[length] != '\0')
        ++length;
    return tag.substr(0, length);
}

// "    size    position TAG  " before a path of a long listing.
void appendColumns(Output &out, const quarn::EntryRecord &entry)
{
    const std::string_view tag = fileTag(entry);
    out.appendNumber(entry.size, 11);
    out.append(" ");
    out.appendNumber(entry.position, 11);
    out.append(" ");
    const std::size_t written = out.appendText(tag);
    if (written < 4)
        out.append(std::string_view("    ").substr(written));
    out.append(" ");
}

// Each archive's name padded to the longest of the stack, and a space.
std::vector<std::string> archiveColumns(const Chosen &chosen)
{
    std::size_t width = 0;
    for (const std::string &name : chosen.names)
        width = std::max(width, escaped(name).size());
    std::vector<std::string> columns;
    for (const std::string &name : chosen.names) {
        columns.push_back(escaped(name));
        columns.back().resize(width + 1, ' ');
    }
    return columns;
}

// A file's name as the rip gives it: its name, '.', its tag up to a NUL.
void appendFileName(Output &out, const quarn::EntryRecord &entry)
{
    out.appendText(entry.name.view());
    out.append(".");
    out.appendText(fileTag(entry));
}

// The versions later archives replace, chosen by the patterns.
int listShadowed(const Options &options, const Chosen &chosen, const std::vector<std::string> &patterns)
{
    std::vector<quarn::PathPattern> compiled;
    for (const std::string &pattern : patterns)
        compiled.emplace_back(pattern, options.ignoreCase ? quarn::LetterCase::Ignore : quarn::LetterCase::Exact);
    std::vector<bool> used(compiled.size(), false);
    std::vector<std::string> names; // each archive's, escaped
    for (const std::string &name : chosen.names)
        names.push_back(escaped(name));
    Output out;
    std::string path;
    for (const quarn::ShadowedEntry &version : chosen.archives->shadowed()) {
        const std::string &folder = chosen.archives->shadowedFolder(version);
        bool chosenByAny = compiled.empty();
        if (!compiled.empty()) {
            path = quarn::cp1252ToUtf8(folder) + quarn::ripFileName(version.entry);
            for (std::size_t i = 0; i < compiled.size(); ++i)
                if (compiled[i].matches(path))
                    chosenByAny = used[i] = true;
        }
        if (!chosenByAny)
            continue;
        if (options.longList)
            appendColumns(out, version.entry);
        out.appendText(folder);
        appendFileName(out, version.entry);
        out.append("\t");
        out.append(names[version.entry.archive]);
        out.append("\t");
        out.append(names[version.by]);
        out.endLine();
    }
    bool problems = chosen.damaged;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (!used[i] && !compiled.empty()) {
            report(patterns[i], "no file of this path is replaced");
            problems = true;
        }
    if (const int failed = out.finish(); failed >= 0)
        return failed;
    return problems ? ExitProblems : ExitOk;
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InList, Usage, options); done >= 0)
        return done;
    Chosen chosen;
    const std::vector<std::string> patterns(options.operands.begin() + 1, options.operands.end());
    // No plan: the patterns choose as the tree is walked, or (of the
    // shadowed versions, whose paths the merged view may not have) among
    // those versions.
    if (const int done = choose(options.operands[0], options.added, {}, chosen,
                                {.ignoreCase = options.ignoreCase, .plan = false});
        done >= 0)
        return done;
    if (options.shadowed)
        return listShadowed(options, chosen, patterns);
    // Of several archives, -l tells where each file comes from.
    const std::vector<std::string> fromColumns
        = options.longList && chosen.archives->count() > 1 ? archiveColumns(chosen) : std::vector<std::string>();

    // What is told of the entries waits, where patterns are given, until
    // those that chose nothing are told, as they are first.
    std::vector<quarn::BulkProblem> held;
    bool problems = chosen.damaged;
    auto tell = [&](const quarn::DirectoryNode &directory, const quarn::EntryRecord &entry, std::string reason) {
        std::string path = quarn::BulkPlan::mirroredFolder(directory) + quarn::ripFileName(entry);
        if (patterns.empty())
            report(path, reason);
        else
            held.push_back({std::move(path), std::move(reason)});
        problems = true;
    };

    using Verdict = RipWalk::Verdict;
    RipWalk walk(chosen.archives->tree().root(), patterns,
                 options.ignoreCase ? quarn::LetterCase::Ignore : quarn::LetterCase::Exact);
    Output out;
    std::string folder;                  // the directory's folder, escaped, with its '/'
    std::vector<std::size_t> folderEnds; // where each level's folder ends in it
    while (walk.next()) {
        const quarn::DirectoryNode &directory = walk.directory();
        const auto level = static_cast<std::size_t>(directory.level());
        folderEnds.resize(level + 1);
        if (level == 0) {
            folder.clear();
        } else {
            folder.resize(folderEnds[level - 1]);
            appendEscapedText(folder, directory.text());
            folder += '/';
        }
        folderEnds[level] = folder.size();

        const std::vector<Verdict> &verdicts = walk.verdicts();
        for (std::size_t row = 0; row < verdicts.size(); ++row) {
            const quarn::EntryRecord &entry = directory.entries()[static_cast<int>(row)];
            switch (verdicts[row]) {
            case Verdict::File:
                if (options.longList)
                    appendColumns(out, entry);
                if (!fromColumns.empty())
                    out.append(fromColumns[entry.archive]);
                out.append(folder);
                appendFileName(out, entry);
                out.endLine();
                break;
            case Verdict::NotAFile:
                // Such an entry has no file name to rip to: its own name stands.
                if (options.longList) {
                    appendColumns(out, entry);
                    if (!fromColumns.empty())
                        out.append(fromColumns[entry.archive]);
                    out.append(folder);
                    out.appendText(entry.name.view());
                    out.append(" (not a file)");
                    out.endLine();
                }
                break;
            case Verdict::Refused: tell(directory, entry, quarn::entryProblem(entry)); break;
            case Verdict::Duplicate: tell(directory, entry, quarn::ripReason::Duplicate); break;
            case Verdict::Unchosen: break;
            }
        }
    }
    for (const std::string &pattern : walk.unusedPatterns()) {
        report(pattern, "not found in the archive");
        problems = true;
    }
    for (const quarn::BulkProblem &entry : held)
        report(entry.path, entry.reason);
    for (const quarn::BulkProblem &refused : walk.refusedDirectories()) {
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
