#pragma once

#include "archive/entryrecord.h"
#include "archive/entryref.h"
#include "find/pathpattern.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarn {

class DirectoryNode;

// Why a rip leaves something out, as its report and `rez list` say it.
namespace ripReason {
inline constexpr const char *NotAFile = "not a file entry";
inline constexpr const char *Duplicate = "an earlier entry of this rip has the same target";
inline constexpr const char *UnusableFolder = "its name is not a usable folder name";
inline constexpr const char *PathTooLong = "its path is too long";
inline constexpr const char *FolderNameTaken = "an earlier file of this rip has the same name";
inline constexpr const char *DataBeforeArchive = "its data starts before the beginning of the archive";
inline constexpr const char *DataPastEnd = "its data runs past the end of the archive";
inline constexpr const char *IsTheArchive = "it is the archive itself";
} // namespace ripReason

// One thing a bulk rip was asked for and could not do, for the report.
struct BulkProblem {
    std::string path;   // the internal path, in UTF-8: "textures/walls/brick01.DTX"
    std::string reason; // why it was not ripped
    int systemError = 0; // the system's error number behind the reason, if one is
};

// What a bulk rip of one directory and everything below it (or of entries
// picked by hand) would do, worked out from the tree alone: nothing on disk
// is touched. Folders are relative to the rip's base folder and mirror the
// directories from level 1 down, so ripping a directory or a few of its
// files puts them where ripping the whole archive would.
class BulkPlan {
public:
    enum class Action : std::uint8_t {
        Rip,       // a file entry to copy
        NotAFile,  // an unrecognised entry: skipped, counted
        Refused,   // its name or size cannot be ripped
        Duplicate, // an earlier item of the plan has the same target
    };

    struct Item {
        EntryRecord entry;
        std::uint32_t folder; // index into the plan's folders
        Action action;
        bool picture = false; // the PNG picture of the DTX texture `entry`, as NAME.png
    };

    enum class Pictures : std::uint8_t {
        None,
        Beside, // each DTX texture to rip is followed by its picture
        Only,   // each DTX texture's picture alone; other entries are left out and counted
    };

    // Walks `node` and every directory below it, in the tree's order: a
    // directory's entries, then its sub-directories.
    explicit BulkPlan(const DirectoryNode &node, Pictures pictures = Pictures::None);
    // The entries `picks` alone, in the order given, each in the folder a
    // rip of its directory would put it in.
    explicit BulkPlan(const std::vector<EntryRef> &picks, Pictures pictures = Pictures::None);

    // The folder, relative to the base, that mirrors `node`; see
    // mirroredFolder() in exportentry.h. For showing: the texts are given
    // even where they cannot be folders, which the plan finds out.
    static std::string mirroredFolder(const DirectoryNode &node);

    const std::vector<Item> &items() const { return m_items; }
    // The folder of the directory the plan was made for (for picked
    // entries: the deepest folder that holds them all), relative to the
    // base, in UTF-8 ("textures/walls/"; empty for the root).
    std::string startFolder() const { return folderPath(m_start); }
    int folderCount() const { return static_cast<int>(m_folders.size()); }
    // A folder's path relative to the base, in UTF-8, ending in '/' (empty
    // for the base itself).
    std::string folderPath(std::uint32_t folder) const;
    // A folder's parent (the base is its own) and its own name, in UTF-8.
    std::uint32_t folderParent(std::uint32_t folder) const { return m_folders[folder].parent; }
    const std::string &folderName(std::uint32_t folder) const { return m_folders[folder].text; }
    // The item's file name: the entry's rip name, or NAME.png for a picture.
    static std::string fileName(const Item &item);
    // The same, added to the end of `to`.
    static void appendFileName(std::string &to, const Item &item);
    // The item's path relative to the base: its folder and file name.
    std::string internalPath(const Item &item) const;
    // Why an item that is not ripped is not.
    std::string reasonFor(const Item &item) const;

    // Directories whose subtrees are skipped because their text cannot be a
    // folder name (or their path would be too long to create), one report each.
    const std::vector<BulkProblem> &refusedDirectories() const { return m_refusedDirectories; }

    // Keeps only the items whose internal path matches one of `patterns`
    // (shell patterns; see PathPattern), or lies below a folder that one
    // names; a picture goes with its texture. An empty list keeps
    // everything. Returns the patterns that chose nothing: a pattern naming
    // a folder chooses it even when no file lies below it.
    std::vector<std::string> select(const std::vector<std::string> &patterns,
                                    LetterCase letterCase = LetterCase::Exact);

    // Keeps only the items `keep` marks, by their index in items(), and no
    // refused directory: the plan of a rip of some of this one's files.
    void keepItems(const std::vector<bool> &keep);

    // Totals of the items still in the plan.
    int fileCount() const;       // items to rip, pictures included
    std::int64_t byteCount() const; // the sizes of the entries to rip together
    int notAFileCount() const;
    // Entries a plan of pictures alone left out: they are no DTX textures.
    int notPictureCount() const { return m_notPictures; }

private:
    struct Folder {
        std::uint32_t parent; // itself for the base
        std::uint32_t length; // of the whole relative path
        std::string text;     // this folder's own name, in UTF-8
        std::uint32_t since;  // the number of items planned before it was first needed
    };

    std::uint32_t folderFor(std::uint32_t parent, const std::string &text);
    // The folder of a directory below `parent`, or nothing when its text
    // cannot be one (which is reported).
    std::optional<std::uint32_t> childFolder(std::uint32_t parent, const DirectoryNode &node);
    void add(const EntryRecord &entry, std::uint32_t folder, Pictures pictures);
    void markDuplicates();
    void dropFolder(std::uint32_t folder, const std::string &reason);
    bool isWithin(std::uint32_t folder, std::uint32_t ancestor) const;

    std::vector<Folder> m_folders;
    std::uint32_t m_start = 0;
    std::vector<Item> m_items;
    std::vector<BulkProblem> m_refusedDirectories;
    int m_notPictures = 0;
    std::unordered_map<std::string, std::uint32_t> m_folderIndex; // while planning only
};

} // namespace quarn
