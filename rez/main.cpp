// rez: lists and rips the files of a Quarn REZ archive from a shell.

#include "rez/commands.h"
#include "rez/shell.h"

#include <string>
#include <string_view>

namespace {

// The one list that dispatch, the synopsis and the full help all go through. Its order is the
// order of the commands in the help.
constexpr const rez::Command *Commands[] = {
    &rez::ListCommand,  &rez::ExtractCommand, &rez::CatCommand,  &rez::PictureCommand,
    &rez::SoundCommand, &rez::MountCommand,   &rez::DiffCommand,
};

// The help is laid out for help2man too, which makes the manual page from
// it: "Options:" and "Examples:" start sections, a line ending in ':' over
// an indented line a sub-section, and indented lines with an option or a
// word, two spaces and a text become lists.
constexpr const char *Overview = R"(Lists and rips the files of a Quarn REZ archive, and writes its DTX textures
as PNG pictures. ARCHIVE must be a file that can be read at any position
(not a pipe); "-" reads it from standard input when that is such a file.

Each command is described below; "rez COMMAND --help" shows one alone.

A PATTERN chooses the files whose path (as "rez list" prints it) matches it,
or that lie below a directory it names. It is shell-style: * matches any
characters, / included; ? matches any one character; [...] matches any one
character of the set ([a-z] a range, [!a-z] or [^a-z] any other). To match
a *, ? or [ itself, put it in brackets: [*], [?], [[]. Without a pattern,
every file is chosen.

Archives in load order: list, extract, cat, picture, sound and mount read
one ARCHIVE, then each further archive given with -a ARCHIVE (--add
ARCHIVE), in that order, as a game loads its base archives, then patches and
mods. A file of a later archive replaces the file of the same path (as "rez
list" prints it, letters of either case alike, as Windows-1252 pairs them)
in an earlier one; directories of one path merge; a later file replaces an
earlier directory of its path whole, and a later directory an earlier file.
Within one archive nothing is replaced. "rez list --shadowed" tells what is
replaced, and by which archive.

Names are decoded from Windows-1252 to UTF-8. On a terminal or in a pipe,
every control character in a name or path is escaped as GNU tar and "ls -b"
do, so that no name can move the cursor or start a line of its own: \n, \t,
\r, \a, \b, \f and \v, \\ for a backslash, and three octal digits for any
other control character (\033 for ESC) and for each byte of a control
character between U+0080 and U+009F (\302\233 for U+009B).

Exit status:
  0    every chosen file was listed or ripped
  1    any was skipped or failed, or standard output could not be written
  2    the file is not a REZ archive, or it changed on disk since it was read
  64   a usage error
  130  interrupted by Ctrl+C (SIGINT), SIGTERM or SIGHUP; no half file is left
A command's own help tells where it differs.

Options:
  -h, --help     show this help: this overview and every command's own help
  -V, --version  show the version
)";

// Starts with a newline, as it is put straight after the last command's help and needs a blank
// line before its heading.
constexpr const char *Examples = R"(
Examples:
  rez list quarn.rez '*.DTX'          every texture's path
  rez list -l quarn.rez textures/sky  one directory, with sizes
  rez extract -C out quarn.rez        everything, into out/
  rez extract quarn.rez textures/sky  one directory, into the current folder
  rez cat quarn.rez scripts/intro.TXT | less
                                      one file's bytes, to another program
  rez picture quarn.rez textures/sky/dusk.DTX -o dusk.png
                                      one texture as a PNG picture
  rez extract quarn.rez -a patch.rez -a mymod.rez
                                      the files as the game sees them
  rez list --shadowed quarn.rez -a mymod.rez
                                      what the mod replaces
)";

// A command's usage line, "Usage: rez list ...", without its "Usage: ".
std::string_view synopsisOf(const rez::Command &command)
{
    // A view into the command's own usage text, so nothing is copied; it stays valid as long as
    // that text does.
    std::string_view usage = command.usage;
    // find() gives npos for a text without a newline, and substr() then keeps the whole of it.
    usage = usage.substr(0, usage.find('\n'));
    constexpr std::string_view Prefix = "Usage: ";
    // "Usage: rez list [-l] ..." becomes "rez list [-l] ...". A line without the prefix is
    // returned as it is, so nothing is cut off by mistake.
    return usage.starts_with(Prefix) ? usage.substr(Prefix.size()) : usage;
}

// The usage lines of every command, as help2man reads a synopsis.
std::string synopsis()
{
    std::string text;
    // The empty text marks the first command, which gets "Usage: "; the others get "  or:  ",
    // equally wide, so the commands line up in one column.
    for (const rez::Command *command : Commands)
        text += (text.empty() ? "Usage: " : "  or:  ") + std::string(synopsisOf(*command)) + "\n";
    // These last forms belong to no command in the table, so they are added by hand.
    return text + "  or:  rez COMMAND --help\n  or:  rez --help | --version\n";
}

// The overview, then each command's help under a heading of its own.
std::string help()
{
    // The parts are joined in a fixed order: synopsis, overview, one section per command,
    // examples. Overview follows the synopsis directly and relies on the newline that ends it.
    std::string text = synopsis() + Overview;
    for (const rez::Command *command : Commands) {
        const std::string_view usage = command->usage;
        const auto firstLineEnd = usage.find('\n');
        // The heading ends in ':' with an indented line below it, the shape that makes it a
        // sub-section for help2man. The synopsis replaces the first line of the command's usage,
        // so that it is not printed twice.
        text += "\nrez " + std::string(command->name) + ":\n  " + std::string(synopsisOf(*command)) + "\n";
        // Adds the rest of the usage after its first newline. A usage of a single line has no
        // rest, and without the test npos + 1 would wrap to 0 and repeat the whole text.
        if (firstLineEnd != std::string_view::npos)
            text += usage.substr(firstLineEnd + 1);
    }
    return text + Examples;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before argv[1] is used: with no argument that is a null pointer, from which no
    // string can be made. The temporary synopsis lives until the call has returned, so its c_str()
    // is valid throughout.
    if (argc < 2)
        return rez::usageError("no command given", synopsis().c_str());
    const std::string name = argv[1];
    // The general options are recognised only as the first argument; after a command's name, -h
    // goes to that command's own parser.
    if (name == "-h" || name == "--help")
        return rez::showHelp(help().c_str());
    // QUARN_VERSION has to be a string literal, since it is joined to its neighbours when
    // compiled.
    if (name == "-V" || name == "--version")
        return rez::showHelp("rez (Quarn Ripper) " QUARN_VERSION "\n");
    // Names must match exactly, letter case included; there are no abbreviations.
    for (const rez::Command *command : Commands)
        if (name == command->name)
            return command->run(argc - 1, argv + 1);
    return rez::usageError("unknown command: " + name, synopsis().c_str());
}
