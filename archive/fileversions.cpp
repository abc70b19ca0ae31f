#include "archive/fileversions.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/pathkey.h"

#include <algorithm>
#include <string>

namespace quarn {

namespace {

// The merged tree's directories along `steps` ("a/b/"), each step matching
// every directory of its key (one archive may hold a path twice).
std::vector<const DirectoryNode *> foldersOf(const DirectoryTree &tree, std::string_view steps)
{
    std::vector<const DirectoryNode *> level{&tree.root()};
    std::string key;
    while (!steps.empty() && !level.empty()) {
        const std::size_t slash = steps.find('/');
        const std::string_view step = steps.substr(0, slash);
        steps = slash == std::string_view::npos ? std::string_view() : steps.substr(slash + 1);
        pathkey::folderKey(key, step);
        std::vector<const DirectoryNode *> next;
        for (const DirectoryNode *node : level)
            for (int i = 0; i < node->childCount(); ++i)
                if (pathkey::isFolderKey(key, node->child(i)->text()))
                    next.push_back(node->child(i));
        level = std::move(next);
    }
    return level;
}

} // namespace

std::vector<EntryRecord> fileVersions(const ArchiveStack &stack, std::string_view folder, const EntryRecord &file)
{
    std::string fileKey;
    pathkey::fileKey(fileKey, file);
    std::string folderKey;
    pathkey::folderKey(folderKey, folder);

    std::vector<EntryRecord> versions;
    for (const ShadowedEntry &version : stack.shadowed())
        if (version.entry.isFile() && pathkey::isFileKey(fileKey, version.entry)
            && pathkey::isFolderKey(folderKey, stack.shadowedFolder(version)))
            versions.push_back(version.entry);
    for (const DirectoryNode *node : foldersOf(stack.tree(), folder))
        for (const EntryRecord &entry : node->entries())
            if (entry.isFile() && pathkey::isFileKey(fileKey, entry))
                versions.push_back(entry);
    // The shadowed come by the archive replacing them, the tree's after them.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const EntryRecord &a, const EntryRecord &b) { return a.archive < b.archive; });
    return versions;
}

} // namespace quarn
