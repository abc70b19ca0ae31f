// rez sound: one sound decoded to a plain 16-bit PCM WAV file.

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "export/exportentry.h"
#include "platform/codepage.h"
#include "platform/endian.h"
#include "platform/ioerror.h"
#include "platform/paths.h"
#include "platform/savefile.h"
#include "rez/commands.h"
#include "rez/options.h"
#include "rez/shell.h"
#include "sound/sounddecoder.h"

#include <bit>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez sound ARCHIVE PATH [-o OUT.wav]
Writes the sound at PATH (as "rez list" prints it) decoded to a plain 16-bit
PCM WAV file, which any player takes, by default as NAME.wav in the current
folder. Sounds of PCM, float, IMA ADPCM and Microsoft ADPCM samples are
decoded. An existing file is replaced; the sound is written under a
temporary name first, so a failed or interrupted run never leaves half a
file.

  -o, --output FILE    write the sound to FILE ("-" for standard output)
  -a, --add ARCHIVE    load ARCHIVE over the archives before it (see
                       "Archives in load order" in rez --help): PATH is
                       the version the stack shows
  -h, --help           show this help
)";

// Frames decoded and written at a time.
constexpr std::size_t PieceFrames = 65536;

// Decodes the sound into `out`; returns an exit status.
int writeSound(const Chosen &chosen, const quarn::EntryRecord &entry, const std::string &path, const std::string &out)
{
    // The stack may hold several archives, so the decoder and the identity check below both work
    // on the one this entry belongs to.
    const quarn::OpenArchive &archive = chosen.archives->archiveOf(entry);
    std::string blamed = path; // whose failure it is: the entry's, or the output's
    try {
        quarn::SoundDecoder decoder = quarn::SoundDecoder::fromArchive(archive, entry);
        const quarn::SoundInfo &info = decoder.info();
        const std::string header = quarn::plainWavHeader(info.channels, info.sampleRate, info.frameCount);

        // From here on a failure belongs to the output, until the loop hands the blame back to the
        // entry for each decoding step.
        blamed = out;
        const bool toStandardOutput = isStandardOutput(out);
        // Device and inode are compared, not names, so another spelling of the path or a hard link
        // to the archive is caught too. Without this, committing the output could replace the
        // archive being read. The exception lands in the handler below, with the output's name.
        if (const auto target = quarn::identityOf(out); !toStandardOutput && target
            && *target == quarn::FileIdentity{archive.identity().device, archive.identity().inode})
            throw std::runtime_error("that is the archive itself; give another name with -o");
        // Standard output is written as the sound comes; a file is named
        // only once whole.
        std::optional<quarn::SaveFile> file;
        quarn::BinaryFile standardOutput;
        if (toStandardOutput) {
            // A duplicate gives the BinaryFile a descriptor of its own, so STDOUT_FILENO itself is
            // not handed over.
            const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                quarn::throwErrno(errno);
            standardOutput = quarn::BinaryFile::adoptForWriting(fd);
        } else {
            file.emplace(out);
        }
        // `file` is engaged exactly when the output is not standard output, so one of the two is
        // open for writing here.
        quarn::BinaryFile &target = file ? file->file() : standardOutput;
        // The header goes out first and already states the frame count, as standard output may be
        // a pipe, where nothing can be patched in afterwards.
        target.write(header.data(), header.size());
        const auto channels = static_cast<std::size_t>(info.channels);
        std::vector<std::int16_t> samples(PieceFrames * channels);
        std::vector<char> bytes;
        while (!decoder.atEnd()) {
            // Interrupts are noticed between pieces only: at 44,100 frames a second that is about
            // every 1.5 seconds of sound. Once the last piece is written, the commit goes ahead.
            if (interrupted()) {
                if (file)
                    file->discard();
                report(out, "interrupted; nothing was written");
                return ExitInterrupted;
            }
            blamed = path;
            // `read` returns frames, while `count` is in samples of two bytes each: 65,536 stereo
            // frames make 131,072 samples, or 262,144 bytes.
            const std::size_t count = decoder.read(samples.data(), PieceFrames) * channels;
            blamed = out;
            if constexpr (std::endian::native == std::endian::little) {
                target.write(samples.data(), 2 * count); // already the file's byte order
            } else {
                bytes.resize(2 * count);
                for (std::size_t i = 0; i < count; ++i)
                    quarn::writeUInt16LE(bytes.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
                target.write(bytes.data(), bytes.size());
            }
        }
        // An exception or interrupt above leaves before this step, so the final name only ever
        // gets a complete sound. A failure here is blamed on the output.
        if (file)
            file->commit();
    } catch (const quarn::SoundError &error) {
        // SoundError derives from std::runtime_error, so its handler has to stand before the
        // general one.
        report(blamed, std::string("not a sound rez can decode: ") + error.what());
        return ExitProblems;
    } catch (const std::exception &error) {
        // A change of the archive is asked about first: it has an exit status of its own and needs
        // no second message.
        if (reportedChange(error, chosen.changedName()))
            return ExitArchiveChanged;
        report(blamed, reasonOf(error));
        return ExitProblems;
    }
    return ExitOk;
}

int run(int argc, char **argv)
{
    Options options;
    // A negative result means carry on; zero or more is the exit status to finish with. `choose`
    // below follows the same convention.
    if (const int done = parse(argc, argv, InSound, Usage, options); done >= 0)
        return done;
    if (options.operands.size() != 2)
        return usageError("give the archive and the path of one sound", Usage);
    const std::string &path = options.operands[1];
    Chosen chosen;
    if (const int done = choose(options.operands[0], options.added, {}, chosen); done >= 0)
        return done;
    catchInterrupts();
    const quarn::EntryRecord *entry = fileAt(chosen, path);
    if (!entry) {
        report(path, "not found in the archive");
        return ExitProblems;
    }
    const std::string name = quarn::cp1252ToUtf8(entry->name.view());
    // The entry's name matters only when it has to serve as the file name, so -o gets round a name
    // that fails here.
    if (options.output.empty() && !quarn::isUsableFolderName(name)) {
        report(path, "its name cannot name a file here; give one with -o");
        return ExitProblems;
    }
    const std::string out = options.output.empty() ? name + ".wav" : options.output;
    if (const int status = writeSound(chosen, *entry, path, out); status != ExitOk)
        return status;
    // The sound itself was written, but damage noted while choosing the archives still shows in
    // the exit status.
    return chosen.damaged ? ExitProblems : ExitOk;
}

} // namespace

const Command SoundCommand{"sound", Usage, run};

} // namespace rez
