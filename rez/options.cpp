/*
 * Turns a command's arguments into Options with getopt_long, using one table as the source of both
 * the letters and the long names it is shown. Each call picks the rows whose bits match the
 * command, loops over what getopt_long returns, and leaves at the first help request or error.
 * Whatever is not an option becomes an operand after the loop. getopt's state is global to the
 * process, so two calls must not run at once.
 */
#include "rez/options.h"

#include "rez/shell.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

namespace rez {

namespace {

// What getopt_long returns for an option with no letter: past every letter.
enum LongOnly : int { Png = 256, Texture, Size, SkipOld, Shadowed, Indexed, PaletteFile };

// A letter may stand in two rows as long as no command is in both, as 'f' does for mount and cat.
struct OptionRow {
    const char *name;
    int key; // its letter, or one of LongOnly
    bool takesValue;
    unsigned commands;
};

// A new command's bit has to be added here too, or --help is unknown to that command.
constexpr unsigned AllCommands = InList | InExtract | InPicture | InSound | InMount | InDiff | InCat;

// Every option of every command, and the commands that take it.
constexpr OptionRow Table[] = {
    {"long",                   'l',     false, InList},
    {"add",                    'a',     true,  InList | InExtract | InPicture | InSound | InMount | InDiff | InCat},
    {"shadowed",               Shadowed, false, InList},
    {"directory",              'C',     true,  InExtract},
    {"quiet",                  'q',     false, InExtract | InDiff},
    {"verbose",                'v',     false, InExtract},
    {"keep-old-files",         'k',     false, InExtract},
    {"skip-old-files",         SkipOld, false, InExtract},
    {"ignore-case",            'i',     false, InList | InExtract | InDiff},
    {"png",                    Png,     false, InExtract | InMount},
    {"indexed",                Indexed, false, InExtract | InPicture},
    {"palette",                PaletteFile, true, InPicture},
    {"output",                 'o',     true,  InPicture | InSound},
    {"texture",                Texture, true,  InPicture},
    {"size",                   Size,    true,  InPicture},
    {"foreground",             'f',     false, InMount},
    {"force",                  'f',     false, InCat},
    {"report-identical-files", 's',     false, InDiff},
    {"help",                   'h',     false, AllCommands},
};

// The usage error for what getopt_long just returned (':' or '?'), naming
// the option as it was given: "-x" out of "-lx", "--frobnicate".
int optionError(int returned, char **argv, const option *longOptions, const char *usage)
{
    // getopt names a short option in optopt and has not always passed the
    // word that holds it ("-xl"); a long one is the word it has passed.
    const std::string word = argv[optind - 1];
    // The value is cut off, so "--size=0" is named "--size"; empty means a short option.
    const std::string longName = word.starts_with("--") ? word.substr(0, word.find('=')) : std::string();
    if (returned == ':')
        return usageError("option needs a value: " + (longName.empty() ? std::string("-") + char(optopt) : longName),
                          usage);
    // getopt_long leaves optopt 0 for a long name it cannot match, but sets it to the option's key
    // when a known one has an unwanted value.
    if (optopt == 0)
        return usageError("unknown option: " + longName, usage);
    // Matched by prefix because getopt_long accepts abbreviations: "--qui=1" finds "quiet".
    if (!longName.empty() && word.find('=') != std::string::npos)
        for (const option *known = longOptions; known && known->name; ++known)
            if (known->has_arg == no_argument && std::string_view(known->name).starts_with(longName.substr(2)))
                return usageError("option takes no value: " + word, usage);
    return usageError(std::string("unknown option: -") + char(optopt), usage);
}

} // namespace

// Operands and -a archives are appended, so `options` should come in fresh.
int parse(int argc, char **argv, CommandBits command, const char *usage, Options &options)
{
    // getopt_long is shown the command's own options alone, so that another
    // command's, or an abbreviation of one, is unknown here.
    std::string shortOptions = ":";
    std::vector<option> longOptions;
    for (const OptionRow &row : Table) {
        if (!(row.commands & command))
            continue;
        // With a null flag getopt_long returns the key itself, so "-C" and "--directory" share one
        // case below.
        longOptions.push_back({row.name, row.takesValue ? required_argument : no_argument, nullptr, row.key});
        // Keys from 256 up are long names only. Picture ends up with ":a:o:h"; the leading colon
        // makes a missing value come back as ':' and not '?'.
        if (row.key < Png) {
            shortOptions += char(row.key);
            if (row.takesValue)
                shortOptions += ':';
        }
    }
    // The zeroed row ends the list, both for getopt_long and for the loop in optionError.
    longOptions.push_back({});

    // Restarts the scan after argv[0]; opterr 0 keeps getopt from printing messages of its own.
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
        const std::string_view value = optarg ? optarg : "";
        switch (c) {
        case 'h': return showHelp(usage);
        case 'l': options.longList = true; break;
        case 'a':
            if (value.empty())
                return usageError("option -a needs an archive, not an empty name", usage);
            options.added.emplace_back(value);
            break;
        case Shadowed: options.shadowed = true; break;
        case 'C':
            if (value.empty())
                return usageError("option -C needs a folder, not an empty name", usage);
            options.directory = value;
            break;
        case 'q': options.quiet = true; break;
        case 'v': options.verbose = true; break;
        case 'k': options.keepOld = true; break;
        case SkipOld: options.skipOld = true; break;
        case 'i': options.ignoreCase = true; break;
        case Png: options.png = true; break;
        case Indexed: options.indexed = true; break;
        case PaletteFile:
            // An empty field means the option was not given, so an empty value must not be stored
            // as if it were a name.
            if (value.empty())
                return usageError("option --palette needs a file, not an empty name", usage);
            options.palette = value;
            break;
        case 'o':
            if (value.empty())
                return usageError("option -o needs a file, not an empty name", usage);
            options.output = value;
            break;
        case Texture:
            if (value.empty())
                return usageError("option --texture needs a file, not an empty name", usage);
            options.texture = value;
            break;
        case Size: {
            // The whole value must be digits: "128px" stops at 'p' and is refused, as are an empty
            // value and one too large for int. 0 is refused because it stands for full size.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.size);
            if (error != std::errc() || end != value.data() + value.size() || options.size < 1)
                return usageError("option --size needs a number of pixels, 1 or more, not \"" + std::string(value)
                                      + "\"",
                                  usage);
            break;
        }
        case 'f': (command == InCat ? options.force : options.foreground) = true; break;
        case 's': options.identical = true; break;
        default: return optionError(c, argv, longOptions.data(), usage);
        }
    }
    // Checked after the loop, so the order the two were given in does not matter.
    if (options.keepOld && options.skipOld)
        return usageError("options -k and --skip-old-files cannot go together", usage);
    // By default getopt_long has moved the operands behind the options, so they run from optind to
    // the end.
    for (int i = optind; i < argc; ++i)
        options.operands.emplace_back(argv[i]);
    if (options.operands.empty() && command != InPicture)
        return usageError("no archive given", usage);
    return -1;
}

} // namespace rez
