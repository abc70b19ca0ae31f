// rez: lists and rips the files of a Quarn REZ archive from a shell.

#include "rez/commands.h"
#include "rez/shell.h"

#include <cstdio>
#include <string>

namespace {

constexpr const rez::Command *Commands[] = {
    &rez::ListCommand,  &rez::ExtractCommand, &rez::PictureCommand,
    &rez::SoundCommand, &rez::MountCommand,   &rez::DiffCommand,
};

constexpr const char *Overview = R"(Usage: rez COMMAND [OPTION...] ARCHIVE [PATTERN...]
Lists and rips the files of a Quarn REZ archive.

Commands: list, extract, picture, sound, mount, diff; each is described
below, and "rez COMMAND --help" shows one alone.

A PATTERN selects the files whose path matches it (shell-style: * and ?
match any character, / included) or that lie below a directory it names.
Without a pattern, every file is chosen.

Options:
  -h, --help     show this help
  -V, --version  show the version

Exit status: 0 when every chosen file was listed or ripped, 1 when any was
skipped or failed, 2 when the file is not a REZ archive, 64 for a usage error.

Examples:
  rez list quarn.rez '*.DTX'          every texture's path
  rez extract -C out quarn.rez        everything, into out/
  rez extract quarn.rez textures/sky  one directory, into the current folder
  rez picture quarn.rez textures/sky/dusk.DTX -o dusk.png
)";

void printHelp()
{
    std::fputs(Overview, stdout);
    for (const rez::Command *command : Commands) {
        std::fputs("\n", stdout);
        std::fputs(command->usage, stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return rez::usageError("no command given", Overview);
    const std::string name = argv[1];
    if (name == "-h" || name == "--help") {
        printHelp();
        return rez::ExitOk;
    }
    if (name == "-V" || name == "--version") {
        std::printf("rez (Quarn Ripper) %s\n", QUARN_VERSION);
        return rez::ExitOk;
    }
    for (const rez::Command *command : Commands)
        if (name == command->name)
            return command->run(argc - 1, argv + 1);
    return rez::usageError("unknown command: " + name, Overview);
}
