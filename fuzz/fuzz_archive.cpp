// Any file handed to the reader, by the same open path that rezdump takes,
// must end in a tree or a clean error: no crash, hang or runaway memory.

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "fuzz/fuzzfile.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quarn::fuzz::writeInput(data, size);
    try {
        const quarn::OpenResult result = quarn::openArchive(quarn::fuzz::inputPath());
        if (result.status == quarn::OpenResult::Status::Damaged && result.failureMessage().empty())
            __builtin_trap(); // every failure must say something
    } catch (const std::exception &error) {
        if (!*error.what())
            __builtin_trap();
    }
    return 0;
}
