// Any file handed to the reader, by the same open path that rezdump takes,
// must end in a tree or a clean error: no crash, hang or runaway memory.
// What was read is then stacked over itself, as a patch made of the same
// directories would be, and merged as a window browses it, then whole.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "fuzz/fuzzfile.h"

#include <exception>

namespace {

void mergeOverItself(const std::string &path)
{
    std::vector<std::shared_ptr<const quarn::OpenArchive>> archives;
    for (int i = 0; i < 2; ++i) {
        quarn::OpenResult read = quarn::openArchive(path);
        if (!read.archive)
            return;
        archives.push_back(std::move(read.archive));
    }
    const quarn::ArchiveStack stack(std::move(archives));
    // Down the first and the last directory of each level, as far as they go.
    for (const bool last : {false, true}) {
        const quarn::DirectoryNode *node = &stack.sharedTreeSoFar()->root();
        for (int depth = 0; depth < 64 && node->childCount() > 0; ++depth) {
            node = node->child(last ? node->childCount() - 1 : 0);
            stack.mergeFolder(*node);
        }
    }
    stack.shadowedSince(0, [](const quarn::ShadowedEntry &, const std::string &) {});
    stack.mergeAll();
    stack.shadowed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quarn::fuzz::writeInput(data, size);
    try {
        const quarn::OpenResult result = quarn::openArchive(quarn::fuzz::inputPath());
        if (result.status == quarn::OpenResult::Status::Damaged && result.failureMessage().empty())
            __builtin_trap(); // every failure must say something
        mergeOverItself(quarn::fuzz::inputPath());
    } catch (const std::exception &error) {
        if (!*error.what())
            __builtin_trap();
    }
    return 0;
}
