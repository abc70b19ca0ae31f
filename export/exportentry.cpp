#include "export/exportentry.h"

#include "archive/directorytree.h"
#include "platform/binaryfile.h"
#include "platform/codepage.h"
#include "platform/paths.h"

#include <memory>
#include <sys/stat.h>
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

// Closes the files and gives back the cursor however the copy ends: the
// archive first, then the target. A failing close is reported only when
// nothing else failed first.
class CopySession {
public:
    explicit CopySession(ExportFeedback &feedback)
        : m_feedback(feedback)
    {
        m_feedback.setBusy(true);
    }
    ~CopySession()
    {
        m_archive = BinaryFile();
        m_target = BinaryFile();
        m_feedback.setBusy(false);
    }
    void finish()
    {
        m_archive.close();
        m_target.close();
    }

    BinaryFile m_target;
    BinaryFile m_archive;

private:
    ExportFeedback &m_feedback;
};

} // namespace

ExportTarget exportTarget(const DirectoryNode &node, const EntryRecord &entry, const std::string &archiveFolder)
{
    const std::string entryName = quoted(std::string(entry.Name.view()) + "." + std::string(entry.TypeTag.view()));
    std::vector<const DirectoryNode *> chain;
    for (const DirectoryNode *n = &node; n && n->level() > 0; n = n->parent())
        chain.push_back(n);

    std::string internal;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::string &text = (*it)->text();
        if (text == "." || text == ".." || steersPath(text))
            throw ExportError("Cannot rip " + entryName + ": its directory " + quoted(text)
                              + " is not a usable folder name");
        internal += cp1252ToUtf8(text) + "/";
    }
    if (steersPath(entry.Name.view()) || steersPath(entry.TypeTag.view()))
        throw ExportError("Cannot rip " + entryName + ": its name holds \\, / or :");
    if (entry.Size < 0)
        throw ExportError("Cannot rip " + entryName + ": its size is negative (" + std::to_string(entry.Size)
                          + "); the archive is damaged");

    // A NUL byte inside the tag ends the file's name.
    std::string_view tag = entry.TypeTag.view();
    tag = tag.substr(0, tag.find('\0'));

    ExportTarget target;
    target.folder = archiveFolder + (archiveFolder.ends_with('/') ? "" : "/") + internal;
    target.file = target.folder + cp1252ToUtf8(entry.Name.view()) + "." + cp1252ToUtf8(tag);
    return target;
}

void ExportEntry(const DirectoryNode &node, const EntryRecord &entry, const std::string &archivePath,
                 ExportFeedback &feedback)
{
    const PathSplit split = splitExistingFile(archivePath);
    const ExportTarget target = exportTarget(node, entry, split.folder);

    // Creating the target truncates it; if that is the archive itself (by any
    // spelling or link), nothing would be left to read.
    struct stat archiveStat {}, targetStat {};
    if (::stat(archivePath.c_str(), &archiveStat) == 0 && ::stat(target.file.c_str(), &targetStat) == 0
        && archiveStat.st_dev == targetStat.st_dev && archiveStat.st_ino == targetStat.st_ino)
        throw ExportError("Cannot rip \"" + target.file + "\": it is the archive itself");

    createFolders(target.folder);
    feedback.setStatusText("Exporting to " + target.file);

    CopySession session(feedback);
    const auto buffer = std::make_unique<char[]>(ExportBlockSize);
    session.m_target = BinaryFile::create(target.file);
    session.m_archive = BinaryFile::openRead(archivePath);
    session.m_archive.seek(entry.Position);

    std::int32_t remaining = entry.Size;
    while (remaining > static_cast<std::int32_t>(ExportBlockSize)) {
        session.m_archive.read(buffer.get(), ExportBlockSize);
        session.m_target.write(buffer.get(), ExportBlockSize);
        remaining -= static_cast<std::int32_t>(ExportBlockSize);
    }
    // The last block, every time: it may be empty or a whole block.
    session.m_archive.read(buffer.get(), static_cast<std::size_t>(remaining));
    session.m_target.write(buffer.get(), static_cast<std::size_t>(remaining));
    session.finish();
}

} // namespace quarn
