#include "export/exportentry.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/savefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace quarn {

namespace {

bool steersPath(std::string_view text)
{
    return text.find_first_of("\\/:") != std::string_view::npos;
}

std::string quoted(std::string_view bytes)
{
    return "\"" + cp1252ToUtf8(bytes) + "\"";
}

std::string quotedEntry(const EntryRecord &entry)
{
    return quoted(std::string(entry.name.view()) + "." + std::string(entry.typeTag.view()));
}

} // namespace

bool isUsableFolderName(std::string_view text)
{
    return !text.empty() && text != "." && text != ".." && !steersPath(text);
}

std::string ripFileName(const EntryRecord &entry)
{
    std::string name;
    name.reserve(entry.name.size() + 1 + entry.typeTag.size());
    appendRipFileName(name, entry);
    return name;
}

void appendRipFileName(std::string &to, const EntryRecord &entry)
{
    const std::string_view tag = entry.tagText(); // a NUL in it ends the file's name
    appendUtf8(to, entry.name.view());
    to += '.';
    appendUtf8(to, tag);
}

std::string entryProblem(const EntryRecord &entry)
{
    if (steersPath(entry.name.view()) || steersPath(entry.typeTag.view()))
        return "Cannot rip " + quotedEntry(entry) + ": its name holds \\, / or :";
    // A text only grows into UTF-8: only a name and tag (up to a NUL) of
    // two bytes together can make "." or "..".
    if (entry.name.size() + entry.tagText().size() <= 2) {
        const std::string fileName = ripFileName(entry);
        if (fileName == "." || fileName == "..")
            return "Cannot rip " + quotedEntry(entry) + ": its name is not a usable file name";
    }
    if (entry.size < 0)
        return "Cannot rip " + quotedEntry(entry) + ": its size is negative (" + std::to_string(entry.size)
               + "); the archive is damaged";
    return {};
}

MirroredFolder mirroredFolder(const DirectoryNode &node)
{
    std::vector<const DirectoryNode *> chain;
    for (const DirectoryNode *n = &node; n && n->level() > 0; n = n->parent())
        chain.push_back(n);
    MirroredFolder folder;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string &text = (*it)->text();
        folder.path += cp1252ToUtf8(text) + "/";
        if (!isUsableFolderName(text)) {
            folder.unusable = *it;
            break;
        }
    }
    return folder;
}

std::string internalFolder(const DirectoryNode &node, const EntryRecord &entry)
{
    const MirroredFolder folder = mirroredFolder(node);
    if (folder.unusable)
        throw ExportError("Cannot rip " + quotedEntry(entry) + ": its directory " + quoted(folder.unusable->text())
                          + " is not a usable folder name");
    return folder.path;
}

namespace {

ExportTarget planExportInto(const DirectoryNode &node, const EntryRecord &entry, const OpenArchive &archive,
                            const std::string &baseFolder)
{
    archive.checkUnchanged();
    const std::string base = baseFolder.empty() ? splitExistingFile(archive.path()).folder : baseFolder;
    const std::string internal = internalFolder(node, entry);
    if (const std::string problem = entryProblem(entry); !problem.empty())
        throw ExportError(problem);

    ExportTarget target;
    target.folder = joinPath(base, internal);
    target.file = target.folder + ripFileName(entry);

    // Creating the target truncates it; if that is the archive itself (by any
    // spelling or link), nothing would be left to read.
    const FileIdentity archiveFile{archive.identity().device, archive.identity().inode};
    if (identityOf(target.file) == archiveFile)
        throw ExportError("Cannot rip \"" + target.file + "\": it is the archive itself");
    return target;
}

} // namespace

ExportTarget planExport(const DirectoryNode &node, const EntryRecord &entry, const OpenArchive &archive)
{
    return planExportInto(node, entry, archive, {});
}

ExportTarget planExport(const DirectoryNode &node, const EntryRecord &entry, const ArchiveStack &archives,
                        const std::string &baseFolder)
{
    ExportTarget target = planExportInto(node, entry, archives.base(), baseFolder);
    archives.archiveOf(entry).checkUnchanged();
    if (const auto file = identityOf(target.file))
        for (int i = 1; i < archives.count(); ++i)
            if (*file == FileIdentity{archives.archive(i).identity().device, archives.archive(i).identity().inode})
                throw ExportError("Cannot rip \"" + target.file + "\": it is an archive that is open");
    return target;
}

std::string ripFolderOf(const DirectoryNode &node, const EntryRecord &entry, const ArchiveStack &archives)
{
    try {
        return planExport(node, entry, archives).folder;
    } catch (const ExportError &) {
        return folderOf(archives.base().path()) + "/";
    }
}

void exportEntry(const EntryRecord &entry, const OpenArchive &archive, const ExportTarget &target,
                 const std::atomic<bool> *stop)
{
    // Nothing is made from a file that is no longer the archive read.
    archive.checkUnchanged();
    // Paths the rest of the system could not use are never made, though
    // folders opened one by one would allow them.
    if (target.file.size() >= PATH_MAX)
        throwErrno(ENAMETOOLONG);
    const Folder folder = Folder::openCreating(target.folder);
    SaveFile out(folder, ripFileName(entry));
    try {
        BinaryFile data = archive.reader();
        data.seek(entry.position);

        // The data is moved in blocks; a block is written only once it has
        // been read whole, and the last one (possibly empty or a whole
        // block) comes after the loop. So when the archive ends early, the
        // target holds the whole blocks of the loop that the archive still
        // had.
        const std::int64_t available = std::max<std::int64_t>(0, data.size() - entry.position);
        if (available < entry.size) {
            const std::int64_t loopBlocks = (std::int64_t(entry.size) - 1) / ExportBlockSize;
            data.copyTo(out.file(), std::min(loopBlocks, available / ExportBlockSize) * ExportBlockSize);
            throw IoError(ReadBeyondEndOfFile);
        }
        // In pieces, so that a stop asked for is seen within one of them.
        constexpr std::int64_t Piece = 32 * ExportBlockSize;
        for (std::int64_t left = entry.size; left > 0;) {
            if (stop && stop->load(std::memory_order_relaxed))
                throw ExportStopped();
            const std::int64_t piece = std::min(left, Piece);
            data.copyTo(out.file(), piece);
            left -= piece;
        }
        data.close();
    } catch (const ExportStopped &) {
        throw; // the file goes unnamed
    } catch (const IoError &error) {
        if (error.code() == FileChanged)
            throw;
        // Once created, the target has whatever was written, as a rip that
        // wrote into it directly would have left it.
        out.commit();
        throw;
    } catch (...) {
        // Once created, the target has whatever was written, as a rip that
        // wrote into it directly would have left it.
        out.commit();
        throw;
    }
    // Rewritten in place while it was copied: what was copied may be the
    // new bytes, so it is not given the entry's name.
    archive.checkUnchanged();
    out.commit();
}

} // namespace quarn
