/*
 * Finds the matching versions in one pass over the stack's list, then sorts the hits. A version
 * carries its folder as text, so the scope node is first turned into path text and compared as a
 * prefix. The results are indices into stack.shadowed() and mean something only while that list
 * stays unchanged. An abandoned find returns nullopt, which differs from the empty vector of a
 * find without matches.
 */
#include "find/shadowedfind.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "find/pathorder.h"
#include "find/pathpattern.h"

#include <algorithm>
#include <string>

namespace quarn {

namespace {

// The scope's folder path as a shadowed version's is kept: "textures/walls/".
std::string folderOf(const DirectoryNode *scope)
{
    std::vector<const DirectoryNode *> chain;
    // The climb stops short of level 0, so the root adds no text; a null scope gives an empty
    // string, which every folder starts with.
    for (const DirectoryNode *node = scope; node && node->level() > 0; node = node->parent())
        chain.push_back(node);
    std::string folder;
    // The chain runs from the innermost folder outwards, so walls, textures is read backwards to
    // give "textures/walls/".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        folder.append((*it)->text()).push_back('/');
    return folder;
}

bool startsWithFolded(std::string_view text, std::string_view prefix)
{
    // The size test must come first, as std::equal reads prefix.size() bytes of text. The '/'
    // ending a scope keeps "textures/" from taking in "textures2/".
    return text.size() >= prefix.size()
           && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
                  return foldedCase(static_cast<std::uint8_t>(a)) == foldedCase(static_cast<std::uint8_t>(b));
              });
}

} // namespace

std::optional<std::vector<std::uint32_t>> findShadowed(const ArchiveStack &stack, const PathPattern &pattern,
                                                       const DirectoryNode *scope, FileIndex::Order order,
                                                       const std::atomic<bool> *cancel)
{
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const std::vector<ShadowedEntry> &versions = stack.shadowed();
    const std::string scopeFolder = folderOf(scope);
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 0; n < versions.size(); ++n) {
        const ShadowedEntry &version = versions[n];
        if (!version.entry.isFile())
            continue;
        const std::string &folder = stack.shadowedFolder(version);
        if (!startsWithFolded(folder, scopeFolder))
            continue;
        // The folder brings its own '/', so a pattern "textures" has already matched once
        // "textures/" is fed, whatever the file's name.
        PathPattern::State state = pattern.start();
        pattern.feed(state, folder);
        if (pattern.acceptsFile(state, version.entry.name.view(), tagOf(version.entry)))
            numbers.push_back(n);
        if ((n & 0xFFF) == 0xFFF && cancelled())
            return std::nullopt;
    }

    auto entry = [&](std::uint32_t n) -> const EntryRecord & { return versions[n].entry; };
    auto folder = [&](std::uint32_t n) { return PathBytes{stack.shadowedFolder(versions[n])}; };
    // Ties stay in the stack's order, so descending is the exact reverse.
    auto sortBy = [&](auto less) { std::stable_sort(numbers.begin(), numbers.end(), less); };
    using Key = FileIndex::SortKey;
    switch (order.key) {
    case Key::Archive: break;
    case Key::Name:
        sortBy([&](std::uint32_t a, std::uint32_t b) { return compareFolded(FileName(entry(a)), FileName(entry(b))) < 0; });
        break;
    case Key::Folder:
        sortBy([&](std::uint32_t a, std::uint32_t b) { return compareFolded(folder(a), folder(b)) < 0; });
        break;
    case Key::Size:
        sortBy([&](std::uint32_t a, std::uint32_t b) { return entry(a).size < entry(b).size; });
        break;
    case Key::Type:
        // Only four folded bytes count, so tags differing in case or further on tie.
        sortBy([&](std::uint32_t a, std::uint32_t b) { return typeKey(entry(a)) < typeKey(entry(b)); });
        break;
    case Key::Source:
        sortBy([&](std::uint32_t a, std::uint32_t b) {
            if (entry(a).archive != entry(b).archive)
                return entry(a).archive < entry(b).archive;
            return compareFolded(folder(a), folder(b)) < 0;
        });
        break;
    }
    if (order.descending)
        std::reverse(numbers.begin(), numbers.end());
    // Sorting is not interrupted, so a flag set meanwhile is noticed here.
    if (cancelled())
        return std::nullopt;
    return numbers;
}

} // namespace quarn
