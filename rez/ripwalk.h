#pragma once

// The names a rip of a whole tree gives its files, found a directory at a
// time as the tree is walked, for rez list: what quarn::BulkPlan decides of
// a plan of the root, without keeping a plan.
//
// The plan's rule, as the walk applies it:
// - Order: a directory's entries, then its sub-directories, depth first.
// - Folders: a sub-directory is the folder of its text below its parent's;
//   two directories of one text in one folder (of one archive, or below two
//   such) are one folder. A text that cannot be a folder name, or a path
//   longer than PATH_MAX, leaves the directory out with all below it, told
//   once.
// - One name space a folder: its files (entries that can be ripped) and its
//   sub-folders, the first of each name in the walk's order keeping it. A
//   later file of a taken name is a duplicate; a later folder loses with all
//   below it, told once, after the directories left out.
// - Patterns choose what is told, after all that is decided: a file by its
//   path, a directory left out or a folder that lost by its own; a pattern
//   is used when it matches any of those or any folder's path.
//
// A folder's names are kept while a directory of it may still come: its
// own subtree, and while a later directory of the same text may join it.
// So a tree with no two directories of one text in one place keeps only the
// names of the directories on the way down to the one in hand.

#include "export/bulkplan.h"
#include "find/pathpattern.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {
class DirectoryNode;
}

namespace rez {

class RipWalk {
public:
    // What the rip does with an entry.
    enum class Verdict : std::uint8_t {
        File,      // rips it to its folder and file name
        NotAFile,  // leaves it out, counted
        Refused,   // its name or size cannot be ripped: quarn::entryProblem() says why
        Duplicate, // an earlier file of the rip has its name
        Unchosen,  // no pattern chooses it
    };

    RipWalk(const quarn::DirectoryNode &root, const std::vector<std::string> &patterns,
            quarn::LetterCase letterCase = quarn::LetterCase::Exact);
    ~RipWalk();
    RipWalk(const RipWalk &) = delete;
    RipWalk &operator=(const RipWalk &) = delete;

    // On to the next directory whose entries the rip may write, the root
    // first; false once the walk is done. Each directory comes after its
    // parent.
    bool next();
    const quarn::DirectoryNode &directory() const { return *m_directory; }
    // What becomes of each entry of directory(), by its row.
    const std::vector<Verdict> &verdicts() const { return m_verdicts; }

    // Once done: the directories left out, in the plan's order (those
    // whose text cannot be a folder's, then those that lost their name),
    // and the patterns that chose nothing.
    const std::vector<quarn::BulkProblem> &refusedDirectories() const { return m_refused; }
    std::vector<std::string> unusedPatterns() const;


private:
    class NameSet;
    struct Folder;
    struct Level;
    struct Pending {
        const quarn::DirectoryNode *node;
        bool laterTwin; // a later sibling has the same text
    };

    bool enter(const Pending &pending);
    void leave();
    void decide(Level &level);
    bool isChosen(const Level &level, const quarn::EntryRecord &entry);
    bool matchesAny(const std::string &path);

    std::vector<quarn::PathPattern> m_patterns;
    std::vector<std::string> m_patternTexts;
    std::vector<bool> m_used;
    std::vector<Pending> m_pending;
    std::vector<std::unique_ptr<Level>> m_levels; // the directories on the way down; [0] the root
    std::size_t m_depth = 0;                      // of them in use
    const quarn::DirectoryNode *m_directory = nullptr;
    std::vector<Verdict> m_verdicts;
    std::unique_ptr<NameSet> m_twins; // the texts of the later sub-directories of the one in hand
    std::vector<quarn::BulkProblem> m_refused;
    std::vector<quarn::BulkProblem> m_lost; // folders that lost their name, told after m_refused
};

} // namespace rez
