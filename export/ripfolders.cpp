#include "export/ripfolders.h"

#include "export/bulkplan.h"

#include <algorithm>

namespace quarn {

namespace {

// Folders held open at most, from the base down; deeper ones are opened
// from the deepest held one when needed.
constexpr std::size_t HeldFolders = 64;

} // namespace

RipFolders::RipFolders(const BulkPlan &plan, Folder base)
    : m_plan(plan)
{
    m_folders.push_back({0, std::move(base)});
}

const Folder &RipFolders::open(std::uint32_t folder)
{
    if (m_folders.back().folder == folder)
        return m_folders.back().handle;

    // The way down from the base; m_folders[i] stands for chain[i - 1] as
    // far as the two agree.
    std::vector<std::uint32_t> chain;
    for (std::uint32_t f = folder; f != 0; f = m_plan.folderParent(f))
        chain.push_back(f);
    std::reverse(chain.begin(), chain.end());
    std::size_t keep = 1;
    while (keep < m_folders.size() && keep - 1 < chain.size() && m_folders[keep].folder == chain[keep - 1])
        ++keep;
    m_folders.resize(keep);

    // From the deepest folder held open down to where the way goes on.
    std::size_t from = keep - 1;
    while (!m_folders[from].handle.isOpen())
        --from;
    Folder walked;
    const Folder *at = &m_folders[from].handle;
    for (std::size_t level = from + 1; level < keep; ++level) {
        walked = at->child(m_plan.folderName(m_folders[level].folder));
        at = &walked;
    }
    for (std::size_t i = keep - 1; i < chain.size(); ++i) {
        Folder opened = at->child(m_plan.folderName(chain[i]));
        if (m_folders.size() > HeldFolders)
            m_folders.back().handle = Folder();
        m_folders.push_back({chain[i], std::move(opened)});
        at = &m_folders.back().handle;
    }
    if (!m_folders.back().handle.isOpen())
        m_folders.back().handle = std::move(walked);
    return m_folders.back().handle;
}

} // namespace quarn
