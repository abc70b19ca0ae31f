#include "archive/fileversions.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/pathkey.h"

#include <algorithm>
#include <string>

namespace quarn {

namespace {

// The directories of `tree` along `steps` ("a/b/"), each step matching every
// directory of its key (one archive may hold a path twice), each merged as
// it is reached: the versions below them are then all shadowed.
std::vector<const DirectoryNode *> mergedFoldersOf(const ArchiveStack &stack, std::string_view steps)
{
    std::vector<const DirectoryNode *> level{&stack.sharedTreeSoFar()->root()};
    std::string key;
    while (!steps.empty() && !level.empty()) {
        const std::size_t slash = steps.find('/');
        const std::string_view step = steps.substr(0, slash);
        steps = slash == std::string_view::npos ? std::string_view() : steps.substr(slash + 1);
        pathkey::folderKey(key, step);
        std::vector<const DirectoryNode *> next;
        for (const DirectoryNode *node : level)
            for (int i = 0; i < node->childCount(); ++i)
                if (pathkey::isFolderKey(key, node->child(i)->text())) {
                    stack.mergeFolder(*node->child(i));
                    next.push_back(node->child(i));
                }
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
    for (const DirectoryNode *node : mergedFoldersOf(stack, folder))
        for (const EntryRecord &entry : node->entries())
            if (entry.isFile() && pathkey::isFileKey(fileKey, entry))
                versions.push_back(entry);
    stack.shadowedSince(0, [&](const ShadowedEntry &version, const std::string &in) {
        if (version.entry.isFile() && pathkey::isFileKey(fileKey, version.entry) && pathkey::isFolderKey(folderKey, in))
            versions.push_back(version.entry);
    });
    // Of one archive, in the order they were found.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const EntryRecord &a, const EntryRecord &b) { return a.archive < b.archive; });
    return versions;
}

} // namespace quarn
