#pragma once

#include "platform/folder.h"

#include <cstdint>
#include <vector>

namespace quarn {

class BulkPlan;

// The folders of a rip from its base down to the one in hand, so that each
// is made once, from its parent. Only the first few are held open: a chain
// of folders thousands deep must not use up the open files.
class RipFolders {
public:
    // `plan` names the folders; `base` is the rip's base folder, its folder 0.
    RipFolders(const BulkPlan &plan, Folder base);

    // The plan's `folder`, opened from the deepest folder on its way that is
    // held open, each missing one on the way made. Valid until the next
    // call. Throws IoError.
    const Folder &open(std::uint32_t folder);

private:
    struct OpenFolder {
        std::uint32_t folder;
        Folder handle; // not held beyond the first few, but for the last
    };

    const BulkPlan &m_plan;
    std::vector<OpenFolder> m_folders; // the base first
};

} // namespace quarn
