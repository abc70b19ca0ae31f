// rez picture: one DTX texture as a PNG picture.

#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "preview/pngwriter.h"
#include "preview/textureimage.h"
#include "rez/commands.h"
#include "rez/shell.h"

#include <stdexcept>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez picture ARCHIVE PATH [-o OUT.png]
Writes the DTX texture at PATH (as "rez list" prints it) as a PNG picture at
its full size, by default as NAME.png in the current folder. An existing
file is replaced; the picture is written under a temporary name first, so a
failed or interrupted run never leaves half a picture.

  -o, --output FILE    write the picture to FILE
  -h, --help           show this help
)";

int run(int argc, char **argv)
{
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    Options options;
    if (const int done = parse(argc, argv, ":o:h", longOptions, Usage, options); done >= 0)
        return done;
    if (options.operands.size() != 2)
        return usageError("give the archive and the path of one texture", Usage);
    const std::string &path = options.operands[1];
    Chosen chosen;
    if (const int done = choose(options.operands[0], {}, chosen); done >= 0)
        return done;
    const std::string &archive = chosen.archivePath;
    // A signal while the picture is written lets it finish or fail whole:
    // no temporary file is left behind.
    catchInterrupts();
    const quarn::EntryRecord *entry = fileAt(chosen, path);
    if (!entry) {
        report(path, "not found in the archive");
        return ExitProblems;
    }
    if (!quarn::isDtxTexture(*entry)) {
        report(path, "not a DTX texture");
        return ExitProblems;
    }
    const std::string name = quarn::cp1252ToUtf8(entry->name.view());
    const std::string out = options.output.empty() ? name + ".png" : options.output;
    try {
        if (options.output.empty() && !quarn::isUsableFolderName(name))
            throw std::runtime_error("its name cannot name a file here; give one with -o");
        // Row by row from the archive: memory stays small whatever the size.
        quarn::TextureReader texture = quarn::TextureReader::fromArchive(archive, *entry);
        quarn::writePng(texture, out);
    } catch (const std::exception &error) {
        report(path, reasonOf(error));
        return ExitProblems;
    }
    if (interrupted()) {
        report(out, "interrupted once the picture was written whole");
        return ExitInterrupted;
    }
    return chosen.damaged ? ExitProblems : ExitOk;
}

} // namespace

const Command PictureCommand{"picture", Usage, run};

} // namespace rez
