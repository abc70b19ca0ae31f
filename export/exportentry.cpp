#include "export/exportentry.h"

#include "archive/directorytree.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

#include <algorithm>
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
    // A NUL byte inside the tag ends the file's name.
    std::string_view tag = entry.typeTag.view();
    tag = tag.substr(0, tag.find('\0'));
    return cp1252ToUtf8(entry.name.view()) + "." + cp1252ToUtf8(tag);
}

std::string entryProblem(const EntryRecord &entry)
{
    if (steersPath(entry.name.view()) || steersPath(entry.typeTag.view()))
        return "Cannot rip " + quotedEntry(entry) + ": its name holds \\, / or :";
    const std::string fileName = ripFileName(entry);
    if (fileName == "." || fileName == "..")
        return "Cannot rip " + quotedEntry(entry) + ": its name is not a usable file name";
    if (entry.size < 0)
        return "Cannot rip " + quotedEntry(entry) + ": its size is negative (" + std::to_string(entry.size)
               + "); the archive is damaged";
    return {};
}

std::string internalFolder(const DirectoryNode &node, const EntryRecord &entry)
{
    std::vector<const DirectoryNode *> chain;
    for (const DirectoryNode *n = &node; n && n->level() > 0; n = n->parent())
        chain.push_back(n);
    std::string internal;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string &text = (*it)->text();
        if (!isUsableFolderName(text))
            throw ExportError("Cannot rip " + quotedEntry(entry) + ": its directory " + quoted(text)
                              + " is not a usable folder name");
        internal += cp1252ToUtf8(text) + "/";
    }
    return internal;
}

ExportTarget planExport(const DirectoryNode &node, const EntryRecord &entry, const std::string &archivePath)
{
    const PathSplit split = splitExistingFile(archivePath);
    const std::string internal = internalFolder(node, entry);
    if (const std::string problem = entryProblem(entry); !problem.empty())
        throw ExportError(problem);

    ExportTarget target;
    target.folder = split.folder + (split.folder.ends_with('/') ? "" : "/") + internal;
    target.file = target.folder + ripFileName(entry);

    // Creating the target truncates it; if that is the archive itself (by any
    // spelling or link), nothing would be left to read.
    const auto archive = identityOf(archivePath);
    if (archive && identityOf(target.file) == archive)
        throw ExportError("Cannot rip \"" + target.file + "\": it is the archive itself");
    return target;
}

void exportEntry(const EntryRecord &entry, const std::string &archivePath, const ExportTarget &target)
{
    createFolders(target.folder);
    // Declared in this order so that the archive is closed first on the way out.
    BinaryFile out = BinaryFile::create(target.file);
    BinaryFile archive = BinaryFile::openRead(archivePath);
    archive.seek(entry.position);

    // The data is moved in blocks; a block is written only once it has been
    // read whole, and the last one (possibly empty or a whole block) comes
    // after the loop. So when the archive ends early, the target holds the
    // whole blocks of the loop that the archive still had.
    const std::int64_t available = std::max<std::int64_t>(0, archive.size() - entry.position);
    if (available < entry.size) {
        const std::int64_t loopBlocks = (std::int64_t(entry.size) - 1) / ExportBlockSize;
        archive.copyTo(out, std::min(loopBlocks, available / ExportBlockSize) * ExportBlockSize);
        throw IoError(ReadBeyondEndOfFile);
    }
    archive.copyTo(out, entry.size);
    archive.close();
    out.close();
}

} // namespace quarn
