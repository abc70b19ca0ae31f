/*
 * Names a file by its folder and entry so that its versions can be looked up across a stack. The
 * path comes either from a place in the directory tree or from a shadowed version; showing it and
 * finding its versions then work alike for both.
 */
#include "ui/versionedpath.h"

#include "archive/archivestack.h"
#include "archive/fileversions.h"
#include "platform/codepage.h"
#include "ui/uitext.h"

namespace quarn {

VersionedPath VersionedPath::of(const EntryRef &ref)
{
    VersionedPath path;
    // Walks upwards, putting each name in front: "sky/" first, then "textures/sky/".
    for (const DirectoryNode *node = ref.node; node && !node->isRoot(); node = node->parent())
        path.folder.insert(0, node->text() + '/');
    path.file = ref.entry();
    return path;
}

VersionedPath VersionedPath::of(const ArchiveStack &stack, const ShadowedEntry &version)
{
    return {stack.shadowedFolder(version), version.entry};
}

QString VersionedPath::shown() const
{
    return QString::fromStdString(cp1252ToUtf8(folder)) + entryCaption(file);
}

std::vector<EntryRecord> VersionedPath::versions(const ArchiveStack &stack) const
{
    return fileVersions(stack, folder, file);
}

bool VersionedPath::hasVersions(const ArchiveStack &stack) const
{
    return stack.count() > 1 && versions(stack).size() > 1;
}

} // namespace quarn
