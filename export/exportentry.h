#pragma once

#include "archive/entryrecord.h"

#include <stdexcept>
#include <string>

namespace quarn {

class DirectoryNode;

// What an export shows the user while it runs.
class ExportFeedback {
public:
    virtual ~ExportFeedback() = default;
    virtual void setStatusText(const std::string &utf8) = 0;
    virtual void setBusy(bool busy) = 0;
};

// An entry the export refuses before anything is created: a name that
// would steer the target out of its folder, a negative size, a target that
// is the archive itself.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t ExportBlockSize = 131072;

struct ExportTarget {
    std::string folder; // with a trailing '/'
    std::string file;
};

// The target of an export, in UTF-8: the folder beside the archive, the
// directory texts from level 1 down to `node`, then Name "." TypeTag.
// Throws ExportError when a text would steer the path.
ExportTarget exportTarget(const DirectoryNode &node, const EntryRecord &entry, const std::string &archiveFolder);

// Copies the entry's bytes from the archive at `archivePath` into its
// target, creating missing folders and replacing an existing file. Throws
// IoError or ExportError; the target is never removed after a failure.
void ExportEntry(const DirectoryNode &node, const EntryRecord &entry, const std::string &archivePath,
                 ExportFeedback &feedback);

} // namespace quarn
