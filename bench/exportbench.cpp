// exportbench make ARCHIVE MIB: writes an archive whose root holds one entry
//                               "big.DAT" of MIB mebibytes.
// exportbench rip ARCHIVE:      rips that entry beside the archive, as the
//                               program's Rip button does.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "export/exportentry.h"
#include "tools/rezwriter.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Streams the archive front to back, so the payload is never held in memory whole: the header,
// `mib` copies of one 1 MiB block, then a root directory with a single entry. The root's size is
// known only at the end, so the header on disk is patched by seeking back. rip() reads such an
// archive and exports its first root entry.
int make(const std::string &path, long mib)
{
    const std::int64_t size = mib * 1024 * 1024;
    quarn::rezwriter::RezImage image;
    const std::int32_t dataAt = image.size();
    const std::int32_t rootAt = static_cast<std::int32_t>(dataAt + size);
    // The root starts right after the data; its size stays 0 until the entry has been built.
    image.setRoot(rootAt, 0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(image.bytes().data(), static_cast<std::streamsize>(image.bytes().size()));
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 >> 3);
    for (long i = 0; i < mib; ++i)
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    quarn::rezwriter::RezImage root;
    // Only the entry may remain, as this buffer's length becomes the root size: 12 + 8 + 4 + 4 + 4
    // ("big" and its NUL) + 1 = 33 bytes.
    root.bytes().clear();
    root.appendFileEntry(dataAt, static_cast<std::int32_t>(size), quarn::rezwriter::tagBytes("DAT"), "big");
    image.putInt32(135, static_cast<std::int32_t>(root.bytes().size()));
    out.write(root.bytes().data(), static_cast<std::streamsize>(root.bytes().size()));
    out.seekp(135);
    out.write(image.bytes().data() + 135, 4);
    return out.good() ? 0 : 1;
}

int rip(const std::string &path)
{
    const quarn::OpenResult opened = quarn::openArchive(path);
    if (opened.status != quarn::OpenResult::Status::Opened)
        return 2;
    const quarn::DirectoryNode &root = opened.archive->tree().root();
    // at() throws when the root has no entries of its own, and main() turns that into exit status
    // 1.
    const quarn::EntryRecord &entry = root.entries().at(0);
    quarn::exportEntry(entry, *opened.archive, quarn::planExport(root, entry, *opened.archive));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        // A MIB that is not a number makes stol throw, giving status 1; a wrong word or argument
        // count falls through to the usage text and 64.
        if (argc == 4 && std::strcmp(argv[1], "make") == 0)
            return make(argv[2], std::stol(argv[3]));
        if (argc == 3 && std::strcmp(argv[1], "rip") == 0)
            return rip(argv[2]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: exportbench make ARCHIVE MIB | exportbench rip ARCHIVE\n");
    return 64;
}
