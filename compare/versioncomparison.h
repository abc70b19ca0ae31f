#pragma once

#include "archive/entryrecord.h"
#include "archive/openarchive.h"
#include "compare/bytediff.h"
#include "compare/linediff.h"
#include "compare/picturediff.h"
#include "inspect/textdecode.h"

#include <atomic>
#include <optional>
#include <string>

namespace quarn {

// What most a byte comparison lists.
inline constexpr std::size_t CompareMaxRanges = 10000;

// Two versions of a file compared as their bytes call for: two DTX
// textures as pictures, two texts line by line, two sounds as sounds (with
// the byte ranges that differ), anything else by the byte ranges that
// differ. A comparison that
// would pass its bounds (pixels, lines, edits) falls back to the bytes and
// says why in `note`.
struct VersionComparison {
    enum class Kind { Pictures, Texts, Sounds, Bytes };
    Kind kind = Kind::Bytes;
    std::string note;

    RgbImage beforePicture, afterPicture; // Pictures
    PictureDiff pictures;
    ShownText beforeText, afterText; // Texts
    std::vector<LineEdit> lines;
    ByteDiff bytes; // Bytes, Sounds
};

// Compares `before` (an entry of `beforeArchive`) with `after`. Empty once
// `stop` is set. Throws IoError (an archive changed on disk, ...).
std::optional<VersionComparison> compareVersions(const ArchivePtr &beforeArchive, const EntryRecord &before,
                                                 const ArchivePtr &afterArchive, const EntryRecord &after,
                                                 const std::atomic<bool> *stop = nullptr);

} // namespace quarn
