// Any file handed to the reader, by the same open path that rezdump takes,
// must end in a tree or a clean error: no crash, hang or runaway memory.

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "fuzz/fuzzfile.h"

#include <exception>

namespace {
struct NoMessages : quarn::MessageSink {
    void showError(const std::string &) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quarn::fuzz::writeInput(data, size);
    quarn::DirectoryTree tree;
    std::string archivePath;
    NoMessages messages;
    try {
        quarn::OpenArchive(quarn::fuzz::inputPath(), tree, archivePath, messages);
    } catch (const std::exception &error) {
        if (!*error.what())
            __builtin_trap(); // every failure must say something
    }
    return 0;
}
