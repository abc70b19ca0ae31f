#pragma once

#include "archive/entryrecord.h"
#include "archive/pathkey.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class DirectoryNode;

// A group of later directories of one path (see merger.cpp), by number.
using GroupId = std::uint32_t;
inline constexpr GroupId NoGroup = UINT32_MAX;

// What one or more later directories ask of one step of the paths below
// them: a file of its key, a directory, or both; and what merging them has
// found of it so far.
struct PathStep {
    std::size_t hash = 0;     // of its key, see pathkey::hashOf()
    std::uint32_t offset = 0; // of its key in PathSteps::keyOf()'s text
    std::uint32_t length = 0;
    bool file = false;
    bool folder = false;
    bool folders = false;          // more than one directory
    std::ptrdiff_t place = -1;     // the first version its file replaces
    DirectoryNode *into = nullptr; // the directory its directory merges into
    // The group of the later directories of this step, once asked for.
    GroupId group = NoGroup;
};

// The steps of some later directories, one per key, sorted by hash. Their
// keys live in one text, so that gathering a directory's steps again into
// the same object allocates nothing once it is large enough.
class PathSteps {
public:
    // The steps of the files and sub-directories of `froms`, replacing
    // what it held.
    void collect(const std::vector<const DirectoryNode *> &froms);

    // The step of `key` (folded), or null.
    PathStep *find(std::string_view key);
    std::string_view keyOf(const PathStep &step) const
    {
        return std::string_view(m_keys).substr(step.offset, step.length);
    }
    // False when no step can be the entry's file, told without making its
    // key (see pathkey::signatureOf()); true may still be none.
    bool mayBeFile(const EntryRecord &entry) const
    {
        const unsigned signature = pathkey::fileSignatureOf(entry);
        return m_signatures[signature / 64] >> (signature % 64) & 1;
    }

    bool empty() const { return m_steps.empty(); }
    bool anyFile() const;
    std::vector<PathStep>::iterator begin() { return m_steps.begin(); }
    std::vector<PathStep>::iterator end() { return m_steps.end(); }
    std::vector<PathStep>::const_iterator begin() const { return m_steps.begin(); }
    std::vector<PathStep>::const_iterator end() const { return m_steps.end(); }

private:
    // The step of the key that ends m_keys from `start` on.
    void add(std::size_t start, bool file);

    std::vector<PathStep> m_steps;
    std::string m_keys;
    std::array<std::uint64_t, pathkey::Signatures / 64> m_signatures{};
};

} // namespace quarn
