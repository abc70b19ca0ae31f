// rez picture: one DTX texture, of an archive or a file of its own, as a PNG
// picture, at full size or shrunk for a thumbnail.

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "platform/paths.h"
#include "platform/savefile.h"
#include "preview/palettefile.h"
#include "preview/picturescaler.h"
#include "preview/stoppablerows.h"
#include "preview/pngwriter.h"
#include "preview/textureimage.h"
#include "rez/commands.h"
#include "rez/options.h"
#include "rez/shell.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez picture [--size N | --indexed] [-o OUT.png | --palette FILE] {ARCHIVE PATH | --texture FILE}
Writes the DTX texture at PATH (as "rez list" prints it), or the texture
file FILE (as ripped), as a PNG picture, by default as NAME.png in the
current folder. An existing file is replaced; the picture is written under a
temporary name first, so a failed or interrupted run never leaves half a
picture. An empty file at OUT.png with no other name (as a thumbnail service
makes one and reads it back) is filled in place instead, once the picture is
whole. File managers make their thumbnails of ripped textures with
"rez picture --texture FILE --size N -o OUT.png".

      --texture FILE   read the texture file FILE instead of an entry of an
                       archive; NAME is FILE's name without its extension
      --size N         shrink the picture to fit within N x N pixels with
                       its aspect kept, each pixel the average of the area
                       it covers; a picture that fits keeps its size
      --indexed        write an 8-bit palette PNG that holds the texture's
                       256 colours and each pixel's index as the texture
                       has it, for a paint program to edit and keep (a
                       texture at full size is written so anyway; this
                       makes it a promise, and cannot go with --size)
      --palette FILE   write the texture's 256 colours to FILE instead of
                       the picture, in the format its extension names:
                       .gpl (GIMP), .pal (JASC-PAL, as Paint Shop Pro
                       writes it) or .act (Adobe's colour table)
  -o, --output FILE    write the picture to FILE ("-" for standard output)
  -a, --add ARCHIVE    load ARCHIVE over the archives before it (see
                       "Archives in load order" in rez --help): PATH is
                       the version the stack shows
  -h, --help           show this help
)";

// The file at `out` when it is an empty placeholder that its maker holds
// open to read the picture back through: a regular file, empty, with no
// other name, reached without a link. Tumbler, the thumbnail service, makes
// one and reads what lands in that very file, so replacing it would hand it
// nothing. Otherwise a file that is not open.
quarn::BinaryFile placeholderAt(const std::string &out)
{
    // Looked at before it is opened, so that nothing else (a device) is.
    struct stat named {};
    if (::lstat(out.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != 0 || named.st_nlink != 1)
        return {};
    const int fd = ::open(out.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    quarn::BinaryFile file = quarn::BinaryFile::adoptForWriting(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_ino != named.st_ino || st.st_dev != named.st_dev || st.st_size != 0
        || st.st_nlink != 1)
        return {};
    return file;
}

// What is written of a texture.
struct Wanted {
    int size = 0; // 0: full size
    quarn::PngColours colours = quarn::PngColours::Rgb;
    std::optional<quarn::PaletteFormat> palette; // the palette alone, in this format
};

// Writes `rows` as the PNG file `out`: to standard output as it comes; into
// a placeholder there a row at a time (its maker reads it once we are done),
// emptied again if that fails; anything else is replaced, never written
// through.
void writeOut(quarn::PictureRows &rows, const std::string &out, quarn::PngColours colours)
{
    if (isStandardOutput(out)) {
        const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            quarn::throwErrno(errno);
        quarn::BinaryFile standardOutput = quarn::BinaryFile::adoptForWriting(fd);
        quarn::writePng(rows, standardOutput, colours);
        return;
    }
    quarn::BinaryFile placeholder = placeholderAt(out);
    if (!placeholder.isOpen()) {
        quarn::writePng(rows, out, colours);
        return;
    }
    try {
        quarn::writePng(rows, placeholder, colours);
    } catch (...) {
        [[maybe_unused]] const int ignored = ::ftruncate(placeholder.fd(), 0);
        throw;
    }
}

// Writes `texture` as the PNG file `out`, shrunk to fit `size` x `size`
// unless `size` is 0.
void writePicture(quarn::PictureRows &texture, const Wanted &wanted, const std::string &out)
{
    const int size = wanted.size;
    // Stopped between two rows once a signal came: a throw out of the
    // writer drops the unnamed file, so nothing is left.
    quarn::StoppableRows rows(texture, interruptFlag());
    // A picture that fits goes out as it comes, a row at a time with its
    // palette: only a shrunk one is held whole, and that is small.
    if (size == 0 || (rows.width() <= size && rows.height() <= size)) {
        writeOut(rows, out, wanted.colours);
        return;
    }
    const quarn::RgbImage scaled = quarn::scaledToFit(rows, size);
    quarn::ImageRows scaledRows(scaled);
    quarn::StoppableRows scaledRowsToWrite(scaledRows, interruptFlag());
    writeOut(scaledRowsToWrite, out, wanted.colours);
}

// NAME.png for the texture file at `path`: its file name without the
// extension (a leading dot is no extension's).
std::string pictureNameOf(const std::string &path)
{
    std::string name = quarn::fileNameOf(path);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

constexpr const char *UnusableName = "its name cannot name a file here; give one with -o";

// Writes the texture that `open` reads as `out`; `shown` names it in
// messages. Returns the exit status.
// What a picture is made from, which it never replaces.
struct PictureSource {
    quarn::FileIdentity file;
    const char *word;               // "archive" or "texture"
    const Chosen *chosen = nullptr; // for an entry of an archive
};

// The texture's palette as the file `out`; `name` names it inside, where
// the format has room for a name.
void writePalette(const quarn::PictureRows &texture, quarn::PaletteFormat format, const std::string &name,
                  const std::string &out)
{
    const std::string bytes = quarn::paletteFileBytes(*texture.palette(), format, name);
    quarn::saveBytes(out, bytes.data(), bytes.size());
}

template <typename Open>
int writeTexture(Open &&open, const std::string &shown, const std::string &name, const std::string &out,
                 const Wanted &wanted, const PictureSource &source)
{
    const Chosen *chosen = source.chosen;
    if (!isStandardOutput(out)) {
        if (const auto target = quarn::identityOf(out); target && *target == source.file) {
            report(out, std::string("that is the ") + source.word + " itself; give another name"
                            + (wanted.palette ? "" : " with -o"));
            return ExitProblems;
        }
    }
    std::optional<quarn::TextureReader> texture;
    try {
        texture.emplace(open());
    } catch (const std::exception &error) {
        if (chosen && reportedChange(error, chosen->changedName()))
            return ExitArchiveChanged;
        report(shown, reasonOf(error));
        return ExitProblems;
    }
    try {
        if (wanted.palette)
            writePalette(*texture, *wanted.palette, name, out);
        else
            writePicture(*texture, wanted, out);
    } catch (const quarn::StoppableRows::Stopped &) {
        report(out, "interrupted before the picture was whole; nothing was written");
        return ExitInterrupted;
    } catch (const quarn::IoError &error) {
        // Reading went well when the texture opened; what fails now is the
        // output (or an archive cut short meanwhile, which is rare).
        report(out, reasonOf(error));
        return ExitProblems;
    } catch (const std::exception &error) {
        report(shown, reasonOf(error));
        return ExitProblems;
    }
    if (interrupted()) {
        report(out, "interrupted once the picture was written whole");
        return ExitInterrupted;
    }
    return ExitOk;
}

// Where the picture (or the palette) of a texture called `name` goes.
std::string outputFor(const Options &options, const std::string &name)
{
    if (!options.palette.empty())
        return options.palette;
    return options.output.empty() ? name + ".png" : options.output;
}

// What the options ask to be written.
Wanted wantedBy(const Options &options)
{
    return {options.size, options.indexed ? quarn::PngColours::Indexed : quarn::PngColours::Rgb,
            options.palette.empty() ? std::nullopt : quarn::paletteFormatOf(options.palette)};
}

int writeTextureFile(const Options &options)
{
    const std::string &file = options.texture;
    const std::string name = pictureNameOf(file);
    if (options.output.empty() && options.palette.empty() && !quarn::isUsableFolderName(name)) {
        report(file, UnusableName);
        return ExitProblems;
    }
    const std::string out = outputFor(options, name);
    if (const char *kind = unseekableKind(file)) {
        report(file, std::string("the texture must be a file that can be read at any position, not ") + kind
                         + "; save it to a file first");
        return ExitProblems;
    }
    const auto texture = quarn::identityOf(file);
    const auto open = [&] {
        try {
            return quarn::TextureReader::fromFile(file);
        } catch (const quarn::IoError &error) {
            // Any file can be named; one that ends before its size is read
            // is no texture at all.
            if (error.code() != quarn::ReadBeyondEndOfFile)
                throw;
            throw quarn::TextureError("too short for a DTX texture's header");
        }
    };
    return writeTexture(open, file, name, out, wantedBy(options), {texture.value_or(quarn::FileIdentity{}), "texture"});
}

int writeArchiveEntry(const Options &options)
{
    const std::string &path = options.operands[1];
    Chosen chosen;
    if (const int done = choose(options.operands[0], options.added, {}, chosen); done >= 0)
        return done;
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
    if (options.output.empty() && options.palette.empty() && !quarn::isUsableFolderName(name)) {
        report(path, UnusableName);
        return ExitProblems;
    }
    const std::string out = outputFor(options, name);
    // Row by row from the archive: memory stays small whatever the size.
    const quarn::OpenArchive &archive = chosen.archives->archiveOf(*entry);
    const int status = writeTexture([&] { return quarn::TextureReader::fromArchive(archive, *entry); },
                                    path, name, out, wantedBy(options),
                                    {{archive.identity().device, archive.identity().inode}, "archive",
                                     &chosen});
    return status == ExitOk && chosen.damaged ? ExitProblems : status;
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InPicture, Usage, options); done >= 0)
        return done;
    if (!options.texture.empty() && (!options.operands.empty() || !options.added.empty()))
        return usageError("give either --texture FILE or the archive and a path, not both", Usage);
    if (options.texture.empty() && options.operands.size() != 2)
        return usageError("give the archive and the path of one texture, or --texture FILE", Usage);
    if (options.indexed && options.size > 0)
        return usageError("options --indexed and --size cannot go together: a shrunk picture has colours of its own",
                          Usage);
    if (!options.palette.empty()) {
        if (!quarn::paletteFormatOf(options.palette))
            return usageError("option --palette needs a file ending in .gpl, .pal or .act, not \"" + options.palette
                                  + "\"",
                              Usage);
        if (!options.output.empty() || options.size > 0 || options.indexed)
            return usageError("option --palette writes the palette alone: not with -o, --size or --indexed", Usage);
    }
    // A signal from here on, even while the input is only looked at, stops
    // the picture before anything is written and is told.
    catchInterrupts();
    return options.texture.empty() ? writeArchiveEntry(options) : writeTextureFile(options);
}

} // namespace

const Command PictureCommand{"picture", Usage, run};

} // namespace rez
