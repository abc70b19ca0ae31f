/*
 * Makes the PNG picture of one texture and settles whether it gets its name. Rows are pulled from
 * the archive through the stop check into a file that has no name yet, and only a complete picture
 * goes on to nameRippedFile(). How it ended is left in the caller's outcome, thrown errors
 * included.
 */
#include "export/bulkpictures.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "platform/ioerror.h"
#include "platform/savefile.h"
#include "preview/pngwriter.h"
#include "preview/stoppablerows.h"
#include "preview/texturereader.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quarn {

RipNaming nameRippedFile(SaveFile &file, const EntryRecord &entry, const ArchiveStack &archives, bool replace)
{
    // Comes after the last read and before either commit, so a change during the copy is noticed
    // while the file is still unnamed.
    archives.archiveOf(entry).checkUnchanged(OpenArchive::Look::File);
    if (file.commitIfNew())
        return RipNaming::Named;
    if (!replace)
        return RipNaming::Taken;
    // A symbolic link is compared by its own inode, so one that points to an archive is replaced,
    // while a hard link matches and is refused. Inode numbers are unique only within a device,
    // hence both are compared.
    struct stat there {};
    if (::fstatat(file.folderFd(), file.name().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        for (int i = 0; i < archives.count(); ++i)
            if (static_cast<std::uint64_t>(there.st_dev) == archives.archive(i).identity().device
                && static_cast<std::uint64_t>(there.st_ino) == archives.archive(i).identity().inode)
                return RipNaming::IsTheArchive;
    file.commit();
    return RipNaming::Named;
}

void writeRipPicture(const ArchiveStack &archives, const EntryRecord &entry, const Folder &folder,
                     const std::string &name, bool replace, const std::atomic<bool> &stop, PictureOutcome &outcome,
                     PngColours colours)
{
    try {
        SaveFile file(folder, name);
        // The run looked at the archive's path when it started; its own
        // files may take that name since (a link to the archive, replaced).
        TextureReader texture(archives.archiveOf(entry).reader(OpenArchive::Look::File), entry.position, entry.size);
        StoppableRows rows(texture, stop);
        writePng(rows, file, colours);
        switch (nameRippedFile(file, entry, archives, replace)) {
        case RipNaming::Named: break;
        case RipNaming::IsTheArchive: outcome.problem = ripReason::IsTheArchive; break;
        case RipNaming::Taken: outcome.taken = true; break;
        }
    } catch (const StoppableRows::Stopped &) {
        // The problem stays empty here, as for a taken name, so that alone does not mean written.
        outcome.stopped = true;
    } catch (const IoError &error) {
        outcome.problem = error.what();
        outcome.systemError = error.systemError();
        outcome.diskFull = error.code() == DiskFull;
        outcome.changed = error.code() == FileChanged;
    } catch (const std::exception &error) {
        // Not a picture (no pixels, too short): told, and the run goes on.
        outcome.problem = error.what();
    } catch (...) {
        outcome.problem = "Unknown error";
    }
}

} // namespace quarn
