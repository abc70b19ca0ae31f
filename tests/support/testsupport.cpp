#include "tests/support/testsupport.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace quarn::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnrip-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(const std::string &name, std::string_view bytes) const
{
    const std::string path = file(name);
    rezwriter::writeFile(path, bytes);
    return path;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

EntryRecord makeEntry(std::string_view name, std::string_view tag, std::int32_t position, std::int32_t size,
                      std::int32_t kind)
{
    EntryRecord record;
    record.Kind = kind;
    record.Position = position;
    record.Size = size;
    record.TypeTag = tag;
    record.Name = name;
    return record;
}

std::string dumpTree(const DirectoryTree &tree)
{
    std::ostringstream out;
    std::vector<const DirectoryNode *> pending;
    for (int i = tree.topLevelCount() - 1; i >= 0; --i)
        pending.push_back(tree.topLevel(i));
    while (!pending.empty()) {
        const DirectoryNode *node = pending.back();
        pending.pop_back();
        out << "D " << node->level() << ' ' << node->text() << '\n';
        for (const EntryRecord &r : node->entries())
            out << "E " << r.Kind << ' ' << r.Position << ' ' << r.Size << " [" << r.TypeTag.view() << "] "
                << r.Name.view() << '\n';
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return out.str();
}

OpenResult openAndDump(const std::string &path, DirectoryTree &tree, std::string &archivePath)
{
    RecordingSink sink;
    OpenResult result{OpenResult::Opened, {}, {}};
    try {
        if (!OpenArchive(path, tree, archivePath, sink)) {
            result.outcome = OpenResult::Refused;
            result.error = sink.messages.empty() ? "" : sink.messages.back();
        }
    } catch (const std::exception &error) {
        result.outcome = OpenResult::Failed;
        result.error = error.what();
    }
    result.dump = dumpTree(tree);
    return result;
}

OpenResult openAndDump(const std::string &path)
{
    DirectoryTree tree;
    std::string archivePath;
    return openAndDump(path, tree, archivePath);
}

} // namespace quarn::test
