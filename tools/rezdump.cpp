// rezdump ARCHIVE: prints the whole model that the reader builds of an
// archive (the format is described in tools/treedump.h).
// Exit status: 0 read completely; 2 not an archive; 1 any other failure,
// after printing whatever part of the tree was read.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "tools/treedump.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rezdump ARCHIVE\n");
        return 64;
    }
    quarn::OpenResult result;
    try {
        result = quarn::openArchive(argv[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (result.status == quarn::OpenResult::Status::NotAnArchive) {
        std::fprintf(stderr, "%s\n", quarn::NotRezFileMessage);
        return 2;
    }
    quarn::dumpTree(result.archive->tree(), stdout);
    std::fflush(stdout);
    if (result.status == quarn::OpenResult::Status::Damaged) {
        std::fprintf(stderr, "%s\n", result.failureMessage().c_str());
        return 1;
    }
    return 0;
}
