#pragma once

// The options of every rez command, parsed by one parser from one table
// that says which command takes which.

#include <string>
#include <vector>

namespace rez {

// The commands an option belongs to, a bit each.
enum CommandBits : unsigned {
    InList = 1u << 0,
    InExtract = 1u << 1,
    InPicture = 1u << 2,
    InSound = 1u << 3,
    InMount = 1u << 4,
    InDiff = 1u << 5,
    InCat = 1u << 6,
};

// Every option of every command; a command reads the fields of its own.
struct Options {
    std::vector<std::string> operands;
    std::vector<std::string> added; // -a: archives over the first, in load order
    std::string directory = ".";
    std::string output;
    std::string texture; // a texture file instead of an archive's entry
    std::string palette; // picture: the palette file to write instead
    int size = 0;        // 0: full size
    bool longList = false;
    bool png = false;
    bool indexed = false; // pictures keep the texture's palette and indices
    bool quiet = false;
    bool verbose = false;
    bool keepOld = false; // extract: leave existing files alone and tell them
    bool skipOld = false; // extract: leave existing files alone, silently
    bool ignoreCase = false;
    bool foreground = false;
    bool force = false;     // cat: write to a terminal all the same
    bool identical = false; // also tell the files that are the same
    bool shadowed = false;  // list: the versions later archives replace
};

// Parses the options of `command` (one of CommandBits): another command's
// option is unknown to it. Returns an exit status when done already (help
// shown, usage error), or -1 to go on. Every command but picture, which may
// read a texture file instead, needs an archive.
int parse(int argc, char **argv, CommandBits command, const char *usage, Options &options);

} // namespace rez
