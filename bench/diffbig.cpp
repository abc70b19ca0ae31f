// diffbig OLD.rez NEW.rez: writes NEW.rez, the archive OLD.rez as the game's
// tools would pack it again after a patch that changed 1% of its files:
// every hundredth file, half of them edited in place (one byte, same size),
// half grown by 100 bytes. Every other file keeps its bytes, but the
// grown ones move all the data after them.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "platform/binaryfile.h"
#include "tools/rezwriter.h"

#include <cstdio>
#include <exception>

using namespace quarn;
using rezwriter::DirLayout;

namespace {

struct Copier {
    BinaryFile archive;
    int files = 0;
    int edited = 0;
    int grown = 0;

    DirLayout copy(const DirectoryNode &node)
    {
        DirLayout layout{node.isRoot() ? std::string() : node.text(), {}, {}};
        for (const EntryRecord &entry : node.entries()) {
            std::string data(static_cast<std::size_t>(entry.size), '\0');
            archive.seek(entry.position);
            archive.read(data.data(), data.size());
            if (entry.isFile() && files++ % 100 == 50) {
                if (edited <= grown && !data.empty()) {
                    data[data.size() / 2] ^= 0x5A;
                    ++edited;
                } else {
                    data.append(100, 'p');
                    ++grown;
                }
            }
            layout.files.push_back({std::string(entry.name.view()), std::string(entry.typeTag.view()),
                                    std::move(data), entry.kind});
        }
        for (int i = 0; i < node.childCount(); ++i)
            layout.dirs.push_back(copy(*node.child(i)));
        return layout;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: diffbig OLD.rez NEW.rez\n");
        return 64;
    }
    try {
        const OpenResult opened = openArchive(argv[1]);
        if (opened.status != OpenResult::Status::Opened) {
            std::fprintf(stderr, "diffbig: %s: cannot be read whole\n", argv[1]);
            return 1;
        }
        Copier copier{BinaryFile::openRead(argv[1])};
        const DirLayout root = copier.copy(opened.archive->tree().root());
        rezwriter::writeFile(argv[2], rezwriter::buildArchive(root));
        std::printf("%d files, %d edited in place, %d grown\n", copier.files, copier.edited, copier.grown);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "diffbig: %s\n", error.what());
        return 1;
    }
    return 0;
}
