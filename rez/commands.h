#pragma once

// The commands of rez, each in a file of its own.

namespace rez {

struct Command {
    const char *name;
    const char *usage; // what "rez NAME --help" prints
    int (*run)(int argc, char **argv);
};

extern const Command ListCommand;
extern const Command ExtractCommand;
extern const Command CatCommand;
extern const Command PictureCommand;
extern const Command SoundCommand;
extern const Command MountCommand;
extern const Command DiffCommand;

} // namespace rez
