#include "archive/rezreader.h"

#include "archive/directorytree.h"
#include "platform/binaryfile.h"

#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

namespace quarn {

namespace {

constexpr std::size_t SignatureAreaSize = 16;
constexpr std::string_view Signature = "RezMgr";
constexpr std::int64_t RootFieldsOffset = 131;

// The label an unrecognised entry gets as its name: its kind, and the offset
// just after its head minus 4 (that is, the offset of its Size field).
std::string unrecognisedLabel(std::int32_t kind, std::int64_t offset)
{
    char label[32];
    std::snprintf(label, sizeof label, "EntType%02X at %02X", static_cast<std::uint32_t>(kind),
                  static_cast<std::uint32_t>(offset));
    return label;
}

std::uint64_t extentKey(std::int32_t position, std::int32_t size)
{
    return std::uint64_t(std::uint32_t(position)) << 32 | std::uint32_t(size);
}

// Walks directories with a stack of its own rather than the native one, so
// that no depth of nesting can overflow it.
class Walker {
public:
    Walker(BinaryFile &file, DirectoryTree &tree)
        : m_file(file)
        , m_tree(tree)
    {
    }

    void walk(std::int32_t position, std::int32_t size, DirectoryNode *node)
    {
        enter(position, size, node, 0);
        while (!m_stack.empty()) {
            Frame &frame = m_stack.back();
            if (m_file.position() >= frame.end) {
                leave();
                continue;
            }
            readEntry(frame.node);
        }
    }

private:
    struct Frame {
        DirectoryNode *node;
        std::int64_t end;      // position + size, without 32-bit overflow
        std::uint64_t extent;  // position and size, to recognise loops
        std::int64_t resumeAt; // where the parent directory goes on
    };

    void enter(std::int32_t position, std::int32_t size, DirectoryNode *node, std::int64_t resumeAt)
    {
        m_file.seek(position);
        const std::uint64_t extent = extentKey(position, size);
        m_stack.push_back({node, std::int64_t(position) + size, extent, resumeAt});
        m_onPath.insert(extent);
    }

    void leave()
    {
        const Frame done = m_stack.back();
        m_stack.pop_back();
        m_onPath.erase(done.extent);
        done.node->entries().shrinkToFit();
        if (!m_stack.empty())
            m_file.seek(done.resumeAt);
    }

    void count(int directories, int entries)
    {
        m_directories += directories;
        m_items += directories + entries;
        if (m_directories > MaxDirectories || m_items > MaxDirectoriesAndEntries)
            throw ArchiveError("The archive's directories repeat or nest without end; reading stopped after "
                               + std::to_string(m_directories) + " directories and "
                               + std::to_string(m_items - m_directories) + " entries");
    }

    void readEntry(DirectoryNode *node)
    {
        EntryRecord record;
        record.Kind = m_file.readInt32();
        record.Position = m_file.readInt32();
        record.Size = m_file.readInt32();

        if (record.Kind == 0) {
            m_file.skip(8);
            record.TypeTag = ReadTypeTag(m_file);
            m_file.skip(4);
            record.Name = ReadCString(m_file).view();
            m_file.skip(1);
            count(0, 1);
            node->entries().append(record);
        } else if (record.Kind == 1) {
            m_file.skip(4);
            record.Name = ReadCString(m_file).view();
            count(1, 0);
            DirectoryNode *child = m_tree.addChild(node, std::string(record.Name.view()), nullptr);
            const std::int64_t resumeAt = m_file.position();
            // A directory that names one of the directories being walked
            // would be walked forever; its node stays, empty.
            if (!m_onPath.contains(extentKey(record.Position, record.Size)))
                enter(record.Position, record.Size, child, resumeAt);
        } else {
            record.Name = unrecognisedLabel(record.Kind, m_file.position() - 4);
            count(0, 1);
            node->entries().append(record);
        }
    }

    BinaryFile &m_file;
    DirectoryTree &m_tree;
    std::vector<Frame> m_stack;
    std::unordered_set<std::uint64_t> m_onPath;
    int m_directories = 0;
    int m_items = 0;
};

} // namespace

FixedText<255> ReadCString(BinaryFile &file)
{
    char bytes[255];
    std::size_t kept = 0;
    for (std::uint8_t b = file.readByte(); b != 0; b = file.readByte()) {
        if (kept < sizeof bytes)
            bytes[kept++] = static_cast<char>(b);
    }
    return FixedText<255>(std::string_view(bytes, kept));
}

FixedText<4> ReadTypeTag(BinaryFile &file)
{
    char b[4];
    int nonNul = 0;
    for (char &byte : b) {
        byte = static_cast<char>(file.readByte());
        nonNul += byte != 0;
    }
    // The first n bytes in file order, n being the count of non-NUL bytes
    // among all four, then reversed: "XTD\0" is the tag DTX.
    char tag[4];
    for (int i = 0; i < nonNul; ++i)
        tag[i] = b[nonNul - 1 - i];
    return FixedText<4>(std::string_view(tag, static_cast<std::size_t>(nonNul)));
}

void WalkDirectory(BinaryFile &file, std::int32_t position, std::int32_t size, DirectoryNode *node,
                   DirectoryTree &tree)
{
    Walker(file, tree).walk(position, size, node);
}

bool OpenArchive(const std::string &path, DirectoryTree &tree, std::string &archivePath, MessageSink &messages)
{
    BinaryFile file = BinaryFile::openRead(path);

    char area[SignatureAreaSize];
    file.read(area, sizeof area);
    if (std::string_view(area, sizeof area).find(Signature) == std::string_view::npos) {
        file.close();
        messages.showError(NotRezFileMessage);
        return false;
    }

    file.seek(RootFieldsOffset);
    const std::int32_t rootPosition = file.readInt32();
    const std::int32_t rootSize = file.readInt32();

    {
        // One batch from the clearing on, so a view hears of one change; it
        // closes on every path out, also when the walk fails half-way.
        TreeUpdateGuard batch(tree);
        tree.clear();
        DirectoryNode *root = tree.addRoot(path, std::make_shared<EntryList>());
        tree.setSourcePath(path);
        WalkDirectory(file, rootPosition, rootSize, root, tree);
    }
    file.close();
    archivePath = path;
    return true;
}

} // namespace quarn
