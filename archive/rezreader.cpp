#include "archive/rezreader.h"

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "platform/binaryfile.h"
#include "platform/endian.h"
#include "platform/ioerror.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <unordered_set>
#include <vector>

namespace quarn {

namespace {

// The label an unrecognised entry gets as its name: its kind, and the offset
// just after its head minus 4 (that is, the offset of its size field).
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
    Walker(BinaryFile &file, DirectoryTree &tree, std::int64_t fileSize)
        : m_file(file)
        , m_tree(tree)
        , m_byteBudget(fileSize * WalkBytesPerFileByte + WalkBytesFloor)
    {
    }

    void walk(std::int32_t position, std::int32_t size)
    {
        enter(position, size, m_tree.root(), 0);
        try {
            while (!m_stack.empty()) {
                if (m_file.position() >= m_stack.back().end) {
                    leave();
                    continue;
                }
                readEntry();
            }
        } catch (...) {
            // What was read of the directories still open stays in the tree,
            // handed over whole: nothing here may fail in turn.
            for (std::size_t depth = 0; depth < std::min(m_stack.size(), m_read.size()); ++depth)
                DirectoryTree::setEntries(*m_stack[depth].node, std::move(m_read[depth]));
            throw;
        }
    }

private:
    struct Frame {
        DirectoryNode *node;
        std::int64_t end;      // position + size, without 32-bit overflow
        std::uint64_t extent;  // position and size, to recognise loops
        std::int64_t resumeAt; // where the parent directory goes on
    };

    void enter(std::int32_t position, std::int32_t size, DirectoryNode &node, std::int64_t resumeAt)
    {
        m_file.seek(position);
        const std::uint64_t extent = extentKey(position, size);
        if (m_read.size() <= m_stack.size())
            m_read.emplace_back();
        m_onPath.insert(extent);
        m_stack.push_back({&node, std::int64_t(position) + size, extent, resumeAt});
    }

    void leave()
    {
        const Frame done = m_stack.back();
        std::vector<EntryRecord> &read = m_read[m_stack.size() - 1];
        DirectoryTree::setEntries(*done.node, read);
        read.clear();
        m_stack.pop_back();
        m_onPath.erase(done.extent);
        if (!m_stack.empty())
            m_file.seek(done.resumeAt);
    }

    void count(std::int64_t entryBytes, int directories, int entries)
    {
        m_walkedBytes += entryBytes;
        m_directories += directories;
        m_items += directories + entries;
        if (m_walkedBytes > m_byteBudget || m_directories > MaxDirectories || m_items > MaxDirectoriesAndEntries)
            throw ArchiveError("The archive's directories repeat or nest without end; reading stopped after "
                               + std::to_string(m_directories) + " directories and "
                               + std::to_string(m_items - m_directories) + " entries");
    }

    void readEntry()
    {
        DirectoryNode &node = *m_stack.back().node;
        std::vector<EntryRecord> &read = m_read[m_stack.size() - 1];
        const std::int64_t start = m_file.position();
        unsigned char head[rez::EntryHeadSize];
        m_file.read(head, sizeof head);
        EntryRecord record;
        record.kind = readInt32LE(head);
        record.position = readInt32LE(head + 4);
        record.size = readInt32LE(head + 8);

        if (record.kind == rez::FileKind) {
            m_file.skip(rez::FileGapBeforeTag);
            record.typeTag = readTypeTag(m_file);
            m_file.skip(rez::FileGapBeforeName);
            record.name = readCString(m_file).view();
            m_file.skip(rez::FileGapAfterName);
            count(m_file.position() - start, 0, 1);
            read.push_back(record);
        } else if (record.kind == rez::DirectoryKind) {
            m_file.skip(rez::DirectoryGapBeforeName);
            record.name = readCString(m_file).view();
            const std::int64_t resumeAt = m_file.position();
            count(resumeAt - start, 1, 0);
            DirectoryNode &child = m_tree.addChild(node, std::string(record.name.view()));
            // A directory that names one of the directories being walked
            // would be walked forever; its node stays, empty.
            if (!m_onPath.contains(extentKey(record.position, record.size)))
                enter(record.position, record.size, child, resumeAt);
        } else {
            record.name = unrecognisedLabel(record.kind, m_file.position() - 4);
            count(rez::EntryHeadSize, 0, 1);
            read.push_back(record);
        }
    }

    BinaryFile &m_file;
    DirectoryTree &m_tree;
    std::vector<Frame> m_stack;
    // The entries read of each directory open, by depth: a directory's list
    // is made once, of its exact size, and the room serves the next.
    std::vector<std::vector<EntryRecord>> m_read;
    std::unordered_set<std::uint64_t> m_onPath;
    const std::int64_t m_byteBudget;
    std::int64_t m_walkedBytes = 0;
    int m_directories = 0;
    int m_items = 0;
};

} // namespace

std::string OpenResult::failureMessage() const
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

FixedText<rez::MaxNameBytes> readCString(BinaryFile &file)
{
    char bytes[rez::MaxNameBytes];
    std::size_t kept = 0;
    for (std::uint8_t b = file.readByte(); b != 0; b = file.readByte()) {
        if (kept < sizeof bytes)
            bytes[kept++] = static_cast<char>(b);
    }
    return FixedText<rez::MaxNameBytes>(std::string_view(bytes, kept));
}

FixedText<rez::TypeTagCapacity> readTypeTag(BinaryFile &file)
{
    char b[rez::TypeTagBytes];
    int nonNul = 0;
    for (char &byte : b) {
        byte = static_cast<char>(file.readByte());
        nonNul += byte != 0;
    }
    // The first n bytes in file order, n being the count of non-NUL bytes
    // among all four, then reversed: "XTD\0" is the tag DTX.
    char tag[rez::TypeTagBytes];
    for (int i = 0; i < nonNul; ++i)
        tag[i] = b[nonNul - 1 - i];
    return FixedText<rez::TypeTagCapacity>(std::string_view(tag, static_cast<std::size_t>(nonNul)));
}

OpenResult openArchive(const std::string &path)
{
    BinaryFile file = BinaryFile::openRead(path);
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0)
        throwErrno(errno);

    char area[rez::SignatureAreaSize];
    file.read(area, sizeof area);
    if (std::string_view(area, sizeof area).find(rez::Signature) == std::string_view::npos)
        return {OpenResult::Status::NotAnArchive, nullptr, nullptr};
    if (st.st_size > std::numeric_limits<std::int32_t>::max())
        throw ArchiveError(TooLargeMessage);

    file.seek(rez::RootPositionOffset);
    unsigned char root[8];
    file.read(root, sizeof root);
    const std::int32_t rootPosition = readInt32LE(root);
    const std::int32_t rootSize = readInt32LE(root + 4);

    const int held = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
    if (held < 0)
        throwErrno(errno);
    auto tree = std::make_shared<DirectoryTree>(path);
    const auto archive = std::make_shared<const OpenArchive>(held, ArchiveIdentity::of(st), tree);
    OpenResult result{OpenResult::Status::Opened, archive, nullptr};
    try {
        Walker(file, *tree, st.st_size).walk(rootPosition, rootSize);
        file.close();
    } catch (...) {
        result.status = OpenResult::Status::Damaged;
        result.failure = std::current_exception();
    }
    return result;
}

} // namespace quarn
