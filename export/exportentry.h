#pragma once

#include "archive/entryrecord.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarn {

class DirectoryNode;
class ArchiveStack;
class OpenArchive;

// An entry the export refuses before anything is created: a name that
// would steer the target out of its folder or onto a folder, a negative
// size, a target that is the archive itself.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The unit in which a failed copy is counted: when the archive ends inside
// an entry's data, its target keeps the whole blocks of this size that came
// before the end.
inline constexpr std::int64_t ExportBlockSize = 131072;

struct ExportTarget {
    std::string folder; // with a trailing '/'
    std::string file;
};

// A directory text that can stand as a folder name: not empty, not "." or
// "..", and without '/', '\' or ':'.
bool isUsableFolderName(std::string_view text);

// The file name an entry is ripped to, in UTF-8: its name, ".", and its
// type tag up to a NUL byte in it (the dot stays when the tag is empty).
std::string ripFileName(const EntryRecord &entry);
// The same, added to the end of `to`.
void appendRipFileName(std::string &to, const EntryRecord &entry);

// Why an entry cannot be ripped under its own name, or empty when it can:
// a '/', '\' or ':' in its name or tag, a file name of "." or "..", a
// negative size. The message names the entry.
std::string entryProblem(const EntryRecord &entry);

// The folder, relative to a rip's base, that mirrors `node`: the directory
// texts from level 1 down in UTF-8, each followed by '/'; empty for the
// root. `unusable` is the first directory on the way whose text cannot be a
// folder name; the path then ends with that directory's text.
struct MirroredFolder {
    std::string path;
    const DirectoryNode *unusable = nullptr;
};
MirroredFolder mirroredFolder(const DirectoryNode &node);

// The mirrored folder of `node`; throws ExportError naming `entry` when a
// text on the way is not a usable folder name.
std::string internalFolder(const DirectoryNode &node, const EntryRecord &entry);

// Where a rip of `entry`, which stands in `node`, goes: the folder that
// holds the archive, the directories from level 1 down, then the entry's
// file name. Confirms that the archive is still the file that was read
// (IoError FileChanged) and still a file in its folder (IoError otherwise),
// and refuses, with ExportError, texts that would steer
// the path and a target that is the archive itself. Creates nothing.
ExportTarget planExport(const DirectoryNode &node, const EntryRecord &entry, const OpenArchive &archive);

// Copies the entry's bytes from the archive into `target.file`, creating
// missing folders and replacing an existing file (or a link standing there:
// the file is written under no name and then takes the target's, so nothing
// is ever written through a link). A failure after the target was created
// still gives it what was written: when the archive ends inside the entry's
// data it keeps the whole blocks that were there, and the IoError says so.
// An archive no longer as it was read (IoError FileChanged) leaves nothing.
// With `stop`, the copy looks at it between pieces of the entry: once it
// is set, the file is dropped unnamed and ExportStopped thrown.
void exportEntry(const EntryRecord &entry, const OpenArchive &archive, const ExportTarget &target,
                 const std::atomic<bool> *stop = nullptr);

// A copy stopped as its caller asked; nothing was made of the entry.
class ExportStopped : public std::exception {
public:
    const char *what() const noexcept override { return "The rip was stopped"; }
};

// The same for an entry of archives in load order: beside the base archive,
// as a rip of it alone would go, or in `baseFolder` when one is given, and
// never over any archive of them. Its bytes are then read from
// archives.archiveOf(entry).
ExportTarget planExport(const DirectoryNode &node, const EntryRecord &entry, const ArchiveStack &archives,
                        const std::string &baseFolder = {});

// The folder a rip of `entry` would go to, with a trailing '/': as
// planExport() has it, or beside the base archive where a directory's text
// on the way, or the entry's own name, could not be a folder's or file's.
// Throws what planExport() throws but ExportError.
std::string ripFolderOf(const DirectoryNode &node, const EntryRecord &entry, const ArchiveStack &archives);

} // namespace quarn
