/*
 * Finds which files of a plan would land on a name already in use, by looking each one up in its
 * opened folder.
 */
#include "export/existingfiles.h"

#include "export/bulkplan.h"
#include "platform/folder.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

#include <optional>
#include <fcntl.h>
#include <sys/stat.h>

namespace quarn {

bool nameTaken(const Folder &folder, const std::string &name)
{
    struct stat there {};
    // A link is not followed, so it counts as taken even when it is dangling or leads to a folder.
    // A failed lookup counts as free.
    return ::fstatat(folder.fd(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(there.st_mode);
}

std::vector<std::size_t> existingFiles(const BulkPlan &plan, const std::string &baseFolder)
{
    std::vector<std::size_t> existing;
    const std::string base = baseFolder.empty() ? std::string(".") : baseFolder;
    std::optional<std::uint32_t> folderAt;
    Folder folder;
    for (std::size_t i = 0; i < plan.items().size(); ++i) {
        const BulkPlan::Item &item = plan.items()[i];
        if (item.action != BulkPlan::Action::Rip)
            continue;
        // The empty optional equals no folder number, so the first rip item opens its folder even
        // when that is 0.
        if (folderAt != item.folder) {
            folderAt = item.folder;
            try {
                folder = Folder::open(joinPath(base, plan.folderPath(item.folder)));
            } catch (const IoError &) {
                folder = Folder();
            }
        }
        if (folder.isOpen() && nameTaken(folder, BulkPlan::fileName(item)))
            existing.push_back(i);
    }
    return existing;
}

} // namespace quarn
