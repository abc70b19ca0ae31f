#pragma once

#include "archive/entryrecord.h"
#include "archive/entryref.h"

#include <QString>

#include <string>
#include <vector>

namespace quarn {

class ArchiveStack;
struct ShadowedEntry;

// A file's path in a stack, whichever version stands for it: the directory
// texts above it from level 1 down, each followed by '/', in the archive's
// bytes, and the file.
struct VersionedPath {
    std::string folder;
    EntryRecord file;

    static VersionedPath of(const EntryRef &ref);
    static VersionedPath of(const ArchiveStack &stack, const ShadowedEntry &version);

    // "textures/sky.DTX", for showing.
    QString shown() const;
    // Every version of the path in load order (see fileVersions()).
    std::vector<EntryRecord> versions(const ArchiveStack &stack) const;
    // Whether another version replaces it or is replaced by it.
    bool hasVersions(const ArchiveStack &stack) const;
};

} // namespace quarn
