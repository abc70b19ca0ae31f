#include "mount/mounttree.h"

#include "archive/rezformat.h"

#include <algorithm>

namespace quarn {

namespace {

// Every name fits the byte of its length and a file system's NAME_MAX: a
// Windows-1252 byte becomes at most 3 bytes of UTF-8, and the longest name
// is an entry's with a dot and its tag, or a texture's with ".png".
static_assert(3 * (rez::NameCapacity + rez::TypeTagCapacity) + 1 <= 255);

} // namespace

MountTree::MountTree(const BulkPlan &plan)
{
    // Every node but the root, as the child of a folder of the plan, before
    // the nodes are laid out.
    struct Child {
        std::uint32_t folder;
        std::uint32_t nameOffset;
        std::uint8_t nameLength;
        Kind kind;
        std::uint8_t archive;
        std::int32_t position; // a folder's: its folder in the plan
        std::int32_t size;
    };
    std::vector<Child> children;
    children.reserve(plan.items().size());
    std::size_t nameBytes = 0; // of the files' names, if ASCII: the room is trimmed at the end
    for (const BulkPlan::Item &item : plan.items())
        nameBytes += item.entry.name.size() + item.entry.typeTag.size() + 5;
    m_names.reserve(nameBytes);
    const auto folderCount = static_cast<std::uint32_t>(plan.folderCount());
    std::vector<bool> shown(folderCount, false); // a file lies below
    shown[0] = true;
    addName({});

    using Action = BulkPlan::Action;
    for (const BulkPlan::Item &item : plan.items()) {
        if (item.action == Action::NotAFile) {
            ++m_notFiles;
            continue;
        }
        if (item.action != Action::Rip) {
            m_leftOut.push_back({plan.internalPath(item), plan.reasonFor(item)});
            continue;
        }
        const auto offset = static_cast<std::uint32_t>(m_names.size());
        BulkPlan::appendFileName(m_names, item);
        const auto length = static_cast<std::uint8_t>(m_names.size() - offset);
        m_names += '\0';
        children.push_back({item.folder, offset, length, item.picture ? Kind::Picture : Kind::File,
                            item.entry.archive, item.entry.position, item.entry.size});
        for (std::uint32_t f = item.folder; !shown[f]; f = plan.folderParent(f))
            shown[f] = true;
    }
    m_leftOut.insert(m_leftOut.end(), plan.refusedDirectories().begin(), plan.refusedDirectories().end());
    for (std::uint32_t f = 1; f < folderCount; ++f) {
        if (!shown[f])
            continue;
        const std::string &name = plan.folderName(f);
        children.push_back({plan.folderParent(f), addName(name), static_cast<std::uint8_t>(name.size()), Kind::Folder, 0,
                            static_cast<std::int32_t>(f), 0});
    }

    // Children by folder (counting), then each folder's by name.
    std::vector<std::uint32_t> start(folderCount + 1, 0);
    for (const Child &child : children)
        ++start[child.folder + 1];
    for (std::uint32_t f = 0; f < folderCount; ++f)
        start[f + 1] += start[f];
    auto nameOf = [&](std::uint32_t child) {
        return std::string_view(m_names.data() + children[child].nameOffset, children[child].nameLength);
    };
    // Each child with its name's first 8 bytes as a number, the first byte
    // the most significant: most names of a folder differ there, and the
    // sort then compares numbers rather than strings. Names hold no NUL, so
    // a shorter one padded with zeros still comes first.
    struct Keyed {
        std::uint64_t prefix;
        std::uint32_t child;
    };
    std::vector<Keyed> order(children.size());
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::uint32_t i = 0; i < children.size(); ++i) {
            const std::string_view name = nameOf(i);
            std::uint64_t prefix = 0;
            for (std::size_t b = 0; b < 8; ++b)
                prefix = prefix << 8 | (b < name.size() ? static_cast<std::uint8_t>(name[b]) : 0);
            order[next[children[i].folder]++] = {prefix, i};
        }
    }
    for (std::uint32_t f = 0; f < folderCount; ++f)
        std::sort(order.begin() + start[f], order.begin() + start[f + 1], [&](const Keyed &a, const Keyed &b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : nameOf(a.child) < nameOf(b.child);
        });

    // A folder of the plan comes after its parent, so its node is known by
    // the time its own children are laid out.
    m_nodes.reserve(children.size() + 1);
    m_nodes.push_back({0, 0, Kind::Folder, 0, 0, 0});
    std::vector<std::uint32_t> nodeOf(folderCount, NoNode);
    nodeOf[0] = Root;
    for (std::uint32_t f = 0; f < folderCount; ++f) {
        if (!shown[f])
            continue;
        Folder folder{nodeOf[f], nodeCount(), start[f + 1] - start[f], 0};
        m_nodes[folder.node].position = static_cast<std::int32_t>(m_folders.size());
        for (std::uint32_t k = start[f]; k < start[f + 1]; ++k) {
            const Child &child = children[order[k].child];
            if (child.kind == Kind::Folder) {
                nodeOf[static_cast<std::uint32_t>(child.position)] = nodeCount();
                ++folder.subfolders;
            }
            m_nodes.push_back(
                {child.nameOffset, child.nameLength, child.kind, child.archive, child.position, child.size});
        }
        m_folders.push_back(folder);
    }
    m_names.shrink_to_fit();
}

std::uint32_t MountTree::addName(std::string_view name)
{
    const auto offset = static_cast<std::uint32_t>(m_names.size());
    m_names.append(name);
    m_names += '\0';
    return offset;
}

std::uint32_t MountTree::lookup(std::uint32_t folder, std::string_view name) const
{
    const Folder &info = folderOf(folder);
    std::uint32_t low = info.firstChild;
    std::uint32_t high = info.firstChild + info.childCount;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (nameView(middle) < name)
            low = middle + 1;
        else
            high = middle;
    }
    return low < info.firstChild + info.childCount && nameView(low) == name ? low : NoNode;
}

std::uint32_t MountTree::parent(std::uint32_t node) const
{
    if (node == Root)
        return Root;
    // Folders stand in the order of their children.
    const auto after = std::upper_bound(m_folders.begin(), m_folders.end(), node,
                                        [](std::uint32_t n, const Folder &folder) { return n < folder.firstChild; });
    return std::prev(after)->node;
}

std::string MountTree::path(std::uint32_t node) const
{
    std::string path(nameView(node));
    for (std::uint32_t n = parent(node); n != Root; n = parent(n))
        path.insert(0, std::string(nameView(n)) + "/");
    return path;
}

} // namespace quarn
