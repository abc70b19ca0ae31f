#pragma once

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "tools/rezwriter.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace quarn::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    // Writes `bytes` to a file of this folder and returns its path.
    std::string write(const std::string &name, std::string_view bytes) const;

private:
    std::string m_path;
};

std::string readFile(const std::string &path);

// Every file and folder below `path`, sorted.
std::vector<std::string> filesUnder(const std::string &path);

// The message of what `call` throws, or "(no error)".
template <typename Call>
std::string errorOf(Call &&call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return error.what();
    }
    return "(no error)";
}

// What every reader of entry bytes says of an archive changed on disk since
// it was opened.
inline const std::string ArchiveChangedText = "The archive has changed on disk since it was opened. Open it again.";

// The result of one open, with the tree it gave as rezdump prints it.
struct Opened {
    enum Outcome { Complete, Refused, Damaged, Failed } outcome;
    std::string error; // the message of the failure, or of the refusal
    std::string dump;  // the tree read, whole or in part; empty when there is none
    std::shared_ptr<const OpenArchive> archive;
    std::shared_ptr<const DirectoryTree> tree; // the archive's
};
Opened openAndDump(const std::string &path);

// What a command printed, and its exit status.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};
// Runs `command` through the shell in `dir`, capturing its output there.
ToolRun runTool(const TempDir &dir, const std::string &command);
// A word for the shell, quoted.
std::string shellQuoted(const std::string &word);

// What ImageMagick reads of a PNG that keeps a palette: its type ("Palette"
// for one), its colour map as 0xRRGGBB in the order of the file, and each
// pixel's index into that map, top row first. The index is found by the
// pixel's colour, so a picture read this way needs a map of distinct colours;
// a pixel of a colour not in the map is -1.
struct IndexedPng {
    std::string type;
    std::vector<std::uint32_t> colourMap;
    std::vector<int> indices;
};
// Each byte of `indices` as a number, to compare with IndexedPng::indices.
std::vector<int> indicesOf(std::string_view indices);
IndexedPng readIndexedPng(const TempDir &dir, const std::string &png);

// Hands `check` every cut of `valid` (each length short of the whole) and
// every copy with one byte flipped by 0x01, 0x80 or 0xFF, with a word on
// which it is: the sweep a reader of hostile bytes must survive.
void forEachCutAndFlip(const std::string &valid,
                       const std::function<void(const std::string &bytes, const std::string &what)> &check);

// The file at `path` opened as an archive whose tree is `tree` (by default
// the root alone), for tests whose archives are bytes to be read by
// position. Throws IoError.
std::shared_ptr<const OpenArchive> archiveOver(const std::string &path, std::shared_ptr<DirectoryTree> tree = nullptr);

// Adds a directory holding `entries` below `parent`.
DirectoryNode &dirWith(DirectoryTree &tree, DirectoryNode &parent, const std::string &text,
                       std::initializer_list<EntryRecord> entries);

// A record with the fields the tests care about; the rest stay zero.
EntryRecord makeEntry(std::string_view name, std::string_view tag, std::int32_t position = 0, std::int32_t size = 0,
                      std::int32_t kind = 0);

} // namespace quarn::test
