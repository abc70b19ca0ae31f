#include "rez/ripwalk.h"

#include "archive/directorytree.h"
#include "export/exportentry.h"
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>

namespace rez {

namespace {

// A folder whose path is longer than this cannot be created on Linux, so
// the plan leaves it out.
constexpr std::size_t MaxFolderPath = PATH_MAX;

} // namespace

// The names taken in one folder, as the archive's bytes: the code page
// gives each byte a character of its own, so two names are the same file
// name exactly when their bytes are the same. Open addressing; each name
// is kept as the record or the directory text it is made of, which the
// tree keeps. No name is ever taken out.
class RipWalk::NameSet {
public:
    // Room for `count` names more without growing.
    void reserve(std::size_t count)
    {
        std::size_t wanted = 16;
        while (wanted < 2 * (m_count + count))
            wanted *= 2;
        if (wanted > m_slots.size())
            rehash(wanted);
    }

    // Empties the set, keeping room for `count` names.
    void reset(std::size_t count)
    {
        m_count = 0;
        if (m_slots.size() > 64 && m_slots.size() > 8 * count)
            m_slots.assign(16, Slot{});
        else
            std::fill(m_slots.begin(), m_slots.end(), Slot{});
        reserve(count);
    }

    // Takes the file name of `entry`, `name` (its name, '.' and tag); false
    // when it was taken already.
    bool insert(std::string_view name, const quarn::EntryRecord &entry) { return insert(name, &entry, nullptr); }
    // Takes a folder's `text`, which the tree keeps.
    bool insert(const std::string &text) { return insert(text, nullptr, &text); }

    // A file's name as the rip gives it, in `key`: its name, '.', its tag
    // up to a NUL.
    using Key = std::array<char, quarn::rez::NameCapacity + 1 + quarn::rez::TypeTagCapacity>;
    static std::string_view fileName(const quarn::EntryRecord &entry, std::string_view tag, Key &key)
    {
        const std::string_view name = entry.name.view();
        std::memcpy(key.data(), name.data(), name.size());
        key[name.size()] = '.';
        std::memcpy(key.data() + name.size() + 1, tag.data(), tag.size());
        return {key.data(), name.size() + 1 + tag.size()};
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        const quarn::EntryRecord *entry = nullptr; // the file's, or
        const std::string *text = nullptr;         // the folder's; neither: free
    };

    bool insert(std::string_view name, const quarn::EntryRecord *entry, const std::string *text)
    {
        if (2 * (m_count + 1) > m_slots.size())
            rehash(std::max<std::size_t>(16, 2 * m_slots.size()));
        const std::uint64_t hash = hashOf(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (!slot.entry && !slot.text) {
                slot = {hash, entry, text};
                ++m_count;
                return true;
            }
            if (slot.hash == hash && nameOf(slot) == name)
                return false;
        }
    }

    std::string_view nameOf(const Slot &slot)
    {
        if (slot.text)
            return *slot.text;
        return fileName(*slot.entry, slot.entry->tagText(), m_other);
    }

    static std::uint64_t hashOf(std::string_view name)
    {
        std::uint64_t hash = name.size() * 0x9E3779B97F4A7C15u;
        std::size_t at = 0;
        for (; at + 8 <= name.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, name.data() + at, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
            hash ^= hash >> 32;
        }
        if (at < name.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, name.data() + at, name.size() - at);
            hash = (hash ^ word) * 0xC4CEB9FE1A85EC53u;
        }
        return hash ^ (hash >> 29);
    }

    void rehash(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        const std::size_t mask = size - 1;
        for (const Slot &slot : old)
            if (slot.entry || slot.text) {
                std::size_t i = slot.hash & mask;
                while (m_slots[i].entry || m_slots[i].text)
                    i = (i + 1) & mask;
                m_slots[i] = slot;
            }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    Key m_other; // a taken name, put together to be compared
};

namespace {

// The bytes that may make an entry's name one the rip refuses: those that
// steer a path.
constexpr std::array<bool, 256> SteersPath = [] {
    std::array<bool, 256> steers{};
    steers['/'] = steers['\\'] = steers[':'] = true;
    return steers;
}();

bool steers(std::string_view text)
{
    for (const char c : text)
        if (SteersPath[static_cast<unsigned char>(c)])
            return true;
    return false;
}

// The type tag as the file name has it: up to a NUL in it.
std::string_view fileTag(const quarn::EntryRecord &entry)
{
    const std::string_view tag = entry.typeTag.view();
    std::size_t length = 0;
    while (length < tag.size() && tag[length] != '\0')
        ++length;
    return tag.substr(0, length);
}

// Whether quarn::entryProblem() could find anything wrong with a file
// entry; false only when it finds nothing, which is nearly always and
// cheaper to know than its message.
bool mayBeRefused(const quarn::EntryRecord &entry)
{
    return entry.size < 0 || entry.name.size() + fileTag(entry).size() <= 2 || steers(entry.name.view())
           || steers(entry.typeTag.view());
}

} // namespace

// A folder of the rip, while a directory of it may still come.
struct RipWalk::Folder {
    bool lost = false; // it, or a folder above it, lost its name to an earlier file
    NameSet names;     // its files and sub-folders so far
    // Its sub-folders that a later directory of the same text may join.
    std::map<std::string, std::unique_ptr<Folder>, std::less<>> joinable;
};

// A directory on the way down to the one in hand.
struct RipWalk::Level {
    const quarn::DirectoryNode *node = nullptr;
    Folder *folder = nullptr;
    std::unique_ptr<Folder> own; // the folder, unless its parent's keeps it joinable
    bool open = false;           // a later directory may join the folder
    std::size_t length = 0;      // of the folder's path in UTF-8, its '/' included
    std::vector<quarn::PathPattern::State> states; // each pattern's, after the path and its '/'
    bool everything = false; // every file below is chosen
    bool nothing = false;    // no path below matches a pattern
};

RipWalk::RipWalk(const quarn::DirectoryNode &root, const std::vector<std::string> &patterns,
                 quarn::LetterCase letterCase)
    : m_patternTexts(patterns)
    , m_used(patterns.size(), false)
    , m_pending{{&root, false}}
    , m_twins(std::make_unique<NameSet>())
{
    for (const std::string &pattern : patterns)
        m_patterns.emplace_back(pattern, letterCase);
}

RipWalk::~RipWalk() = default;

bool RipWalk::next()
{
    while (!m_pending.empty()) {
        const Pending pending = m_pending.back();
        m_pending.pop_back();
        while (m_depth > static_cast<std::size_t>(pending.node->level()))
            leave();
        if (!enter(pending))
            continue;
        Level &here = *m_levels[m_depth - 1];
        // Below a folder no pattern can match, the files are none of the
        // listing's; the directories are still walked, for the one path a
        // pattern meets that is not a folder's own: a path too long,
        // told cut short.
        if (!here.nothing)
            decide(here);
        const quarn::DirectoryNode &node = *here.node;
        m_twins->reset(static_cast<std::size_t>(node.childCount()));
        for (int i = node.childCount() - 1; i >= 0; --i) {
            const quarn::DirectoryNode *child = node.child(i);
            m_pending.push_back({child, !m_twins->insert(child->text())});
        }
        if (!here.folder->lost && !here.nothing) {
            m_directory = &node;
            return true;
        }
    }
    while (m_depth > 0)
        leave();
    m_directory = nullptr;
    m_verdicts.clear();
    m_refused.insert(m_refused.end(), std::make_move_iterator(m_lost.begin()), std::make_move_iterator(m_lost.end()));
    m_lost.clear();
    return false;
}

bool RipWalk::enter(const Pending &pending)
{
    const quarn::DirectoryNode &node = *pending.node;
    if (m_levels.size() <= m_depth)
        m_levels.push_back(std::make_unique<Level>());
    Level &here = *m_levels[m_depth];
    here.node = &node;
    if (m_depth == 0) {
        // The root is the rip's base folder.
        here.own = std::make_unique<Folder>();
        here.folder = here.own.get();
        here.open = false;
        here.length = 0;
        here.states.clear();
        for (const quarn::PathPattern &pattern : m_patterns)
            here.states.push_back(pattern.start());
    } else {
        const Level &parent = *m_levels[m_depth - 1];
        const std::string &text = node.text();
        if (!quarn::isUsableFolderName(text)) {
            std::string path = quarn::BulkPlan::mirroredFolder(*parent.node) + quarn::cp1252ToUtf8(text);
            if (matchesAny(path))
                m_refused.push_back({std::move(path), quarn::ripReason::UnusableFolder});
            return false;
        }
        const std::string name = quarn::cp1252ToUtf8(text);
        if (parent.length + name.size() + 1 > MaxFolderPath) {
            const std::string where = quarn::BulkPlan::mirroredFolder(*parent.node);
            std::string path = where.substr(0, 100) + "..." + name;
            if (matchesAny(path))
                m_refused.push_back({std::move(path), quarn::ripReason::PathTooLong});
            return false;
        }

        Folder &parentFolder = *parent.folder;
        bool lostNow = false;
        here.own.reset();
        if (const auto joined = parentFolder.joinable.find(text); joined != parentFolder.joinable.end()) {
            here.folder = joined->second.get();
        } else {
            here.own = std::make_unique<Folder>();
            here.own->lost = parentFolder.lost;
            if (!parentFolder.names.insert(text))
                here.own->lost = lostNow = true;
            here.folder = here.own.get();
        }
        here.open = parent.open || pending.laterTwin;
        if (here.own && here.open)
            parentFolder.joinable.emplace(text, std::move(here.own));
        here.length = parent.length + name.size() + 1;

        // The folder's own path uses the patterns it matches; then its '/'.
        here.states = parent.states;
        bool matched = m_patterns.empty();
        for (std::size_t i = 0; i < m_patterns.size(); ++i) {
            m_patterns[i].feed(here.states[i], text);
            if (m_patterns[i].accepts(here.states[i]))
                matched = m_used[i] = true;
            m_patterns[i].feed(here.states[i], "/");
        }
        if (lostNow && matched)
            m_lost.push_back({quarn::BulkPlan::mirroredFolder(*parent.node) + name, quarn::ripReason::FolderNameTaken});
    }
    here.everything = m_patterns.empty();
    here.nothing = !m_patterns.empty();
    for (std::size_t i = 0; i < m_patterns.size(); ++i) {
        here.everything = here.everything || m_patterns[i].isSettled(here.states[i]);
        here.nothing = here.nothing && m_patterns[i].isDead(here.states[i]);
    }
    ++m_depth;
    return true;
}

void RipWalk::leave()
{
    Level &here = *m_levels[--m_depth];
    // The last directory of a folder kept joinable: nothing joins it now.
    if (!here.own && !here.open && m_depth > 0)
        m_levels[m_depth - 1]->folder->joinable.erase(here.node->text());
    here.own.reset();
    here.folder = nullptr;
}

void RipWalk::decide(Level &level)
{
    const quarn::EntryList &entries = level.node->entries();
    Folder &folder = *level.folder;
    folder.names.reserve(static_cast<std::size_t>(entries.count() + level.node->childCount()));
    m_verdicts.resize(static_cast<std::size_t>(entries.count()));
    NameSet::Key key;
    for (int row = 0; row < entries.count(); ++row) {
        const quarn::EntryRecord &entry = entries[row];
        Verdict verdict = Verdict::File;
        if (!entry.isFile()) {
            verdict = Verdict::NotAFile;
        } else if (mayBeRefused(entry) && !quarn::entryProblem(entry).empty()) {
            verdict = Verdict::Refused;
        } else if (!folder.names.insert(NameSet::fileName(entry, fileTag(entry), key), entry)) {
            verdict = Verdict::Duplicate;
        }
        // What a lost folder holds is never told, nor uses a pattern.
        if (!folder.lost && !isChosen(level, entry))
            verdict = Verdict::Unchosen;
        m_verdicts[static_cast<std::size_t>(row)] = verdict;
    }
}

bool RipWalk::isChosen(const Level &level, const quarn::EntryRecord &entry)
{
    bool chosen = level.everything;
    for (std::size_t i = 0; i < m_patterns.size(); ++i) {
        if (chosen && m_used[i])
            continue;
        const quarn::PathPattern &pattern = m_patterns[i];
        if (!pattern.isDead(level.states[i]) && pattern.acceptsFile(level.states[i], entry.name.view(), fileTag(entry)))
            chosen = m_used[i] = true;
    }
    return chosen;
}

bool RipWalk::matchesAny(const std::string &path)
{
    bool any = m_patterns.empty();
    for (std::size_t i = 0; i < m_patterns.size(); ++i)
        if (m_patterns[i].matches(path))
            any = m_used[i] = true;
    return any;
}

std::vector<std::string> RipWalk::unusedPatterns() const
{
    std::vector<std::string> unused;
    for (std::size_t i = 0; i < m_patternTexts.size(); ++i)
        if (!m_used[i])
            unused.push_back(m_patternTexts[i]);
    return unused;
}

} // namespace rez
