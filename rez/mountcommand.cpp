// rez mount: the archive as a read-only folder tree, through FUSE.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "export/bulkplan.h"
#include "mount/archivefile.h"
#include "mount/archivemount.h"
#include "mount/mounttree.h"
#include "rez/commands.h"
#include "rez/numbers.h"
#include "rez/options.h"
#include "rez/shell.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace rez {

namespace {

constexpr const char *Usage = R"(Usage: rez mount [-f] [--png] ARCHIVE MOUNTPOINT
Shows the archive as a read-only folder tree on MOUNTPOINT, an empty folder:
the folders and files that "rez extract" would write, each file read from the
archive only when a program reads it. Goes to the background once mounted;
unmount with "fusermount3 -u MOUNTPOINT". Once the archive is changed,
replaced or removed, reads fail with an input/output error; a file whose data
runs past the archive's end reads up to there, then fails the same way.
Exit status: 0 once mounted (with -f: once unmounted), 1 when it cannot be
mounted, 2 when the file is not an archive.

  -f, --foreground     stay in the foreground, telling each file left out;
                       Ctrl+C, SIGTERM or a hang-up unmounts
      --png            also show NAME.png beside each NAME.DTX texture: its
                       picture, made when first looked at and kept while
                       open in a file with no name in $TMPDIR (or /tmp)
  -a, --add ARCHIVE    load ARCHIVE over the archives before it (see
                       "Archives in load order" in rez --help): a union
                       mount, each file read from the archive it comes from
  -h, --help           show this help
)";

// Why `path` cannot be a mount point, or empty when it can.
std::string mountPointProblem(const std::string &path)
{
    // stat() follows symbolic links, so a link to an empty folder is accepted as a mount point.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "not a folder";
    DIR *folder = ::opendir(path.c_str());
    if (!folder)
        return std::strerror(errno);
    bool empty = true;
    // A folder always lists "." and "..", so only another name makes it count as not empty. The
    // loop has no early return, which lets closedir() run in every case.
    while (const dirent *entry = ::readdir(folder))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            empty = false;
    ::closedir(folder);
    return empty ? std::string() : "not an empty folder";
}

// Looks for an executable file named program in the folders of PATH, in their order, much as a
// shell does.
bool onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    // An unset PATH falls back to the two usual folders; one that is set but empty is searched as
    // the current folder.
    const std::string folders = path ? path : "/usr/bin:/bin";
    // The <= lets an empty last part count: "/bin:" gives "/bin" and then ".", as an empty part of
    // PATH stands for the current folder.
    for (std::size_t from = 0; from <= folders.size();) {
        std::size_t colon = folders.find(':', from);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string folder = colon > from ? folders.substr(from, colon - from) : ".";
        if (::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        from = colon + 1;
    }
    return false;
}

int run(int argc, char **argv)
{
    Options options;
    if (const int done = parse(argc, argv, InMount, Usage, options); done >= 0)
        return done;
    // There are no path patterns here, so a third operand is an error rather than a choice of
    // files.
    if (options.operands.size() != 2)
        return usageError("give the archive and the mount point", Usage);
    const std::string archivePath = options.operands[0];
    const std::string mountPoint = options.operands[1];
    // Standard input is refused for added archives as well as for the base one.
    if (archivePath == "-" || std::find(options.added.begin(), options.added.end(), "-") != options.added.end())
        return usageError("a mount reads the archive long after this command is gone: give its path", Usage);

    // This check and the two after it need no archive, so a bad mount point or a system without
    // FUSE is told before time is spent reading one.
    if (const std::string problem = mountPointProblem(mountPoint); !problem.empty()) {
        report(mountPoint, problem);
        return ExitProblems;
    }
    struct stat device {};
    // Being there is not enough: /dev/fuse must be a character device.
    if (::stat("/dev/fuse", &device) != 0 || !S_ISCHR(device.st_mode)) {
        report("/dev/fuse", "missing: this system cannot mount FUSE file systems");
        return ExitProblems;
    }
    if (!onPath("fusermount3")) {
        report("fusermount3", "not found: the fuse3 package installs it");
        return ExitProblems;
    }

    Chosen chosen;
    // With --png the plan sets each texture's picture beside the texture instead of in its place;
    // without it the plan holds no pictures.
    const Planning planning{options.png ? quarn::BulkPlan::Pictures::Beside : quarn::BulkPlan::Pictures::None};
    if (const int done = choose(archivePath, options.added, {}, chosen, planning); done >= 0)
        return done;
    // The bytes served are read through the descriptors the tree was read
    // through, as long as the files stay as they were then.
    std::unique_ptr<quarn::ArchiveFile> archive;
    try {
        std::vector<std::shared_ptr<const quarn::OpenArchive>> archives;
        // Keeps the order of the stack, so an entry's archive number still picks the right
        // archive. Each copy leaves the tree behind, which lets chosen be emptied below.
        for (int i = 0; i < chosen.archives->count(); ++i)
            archives.push_back(chosen.archives->archive(i).withoutTree());
        archive = std::make_unique<quarn::ArchiveFile>(std::move(archives));
    } catch (const std::exception &error) {
        report(archivePath, reasonOf(error));
        return ExitProblems;
    }
    // Closes the gap between reading the tree and serving it: positions taken from an archive that
    // has changed since would lead to the wrong bytes. It has to come before chosen is emptied,
    // whose changedName() is used here.
    if (!archive->unchanged(true)) {
        report(chosen.changedName(), "it changed while it was read");
        return ExitProblems;
    }
    // Built while the plan is still there, since chosen is emptied right after. From here on the
    // tree is the source of what is shown and what was left out.
    quarn::MountTree tree(*chosen.plan);
    // The archive's tree and the plan are done with: give their memory back
    // to the system, for the mount may stay a long time.
    chosen = {};
    ::malloc_trim(0);

    // In the foreground each file left out gets its own line; in the background one line gives the
    // number and points to -f.
    if (options.foreground) {
        for (const quarn::BulkProblem &problem : tree.leftOut())
            report(problem.path, problem.reason);
        reportNotFiles(tree.notFiles());
    } else if (!tree.leftOut().empty()) {
        report(archivePath, counted(static_cast<std::int64_t>(tree.leftOut().size()), "file or directory is",
                                    "files or directories are")
                                + " left out; rez mount -f tells which and why");
    }

    // realpath() may write up to PATH_MAX bytes, so the buffer must not be smaller. The result no
    // longer depends on the current folder.
    char absolute[PATH_MAX];
    if (!::realpath(mountPoint.c_str(), absolute)) {
        report(mountPoint, std::strerror(errno));
        return ExitProblems;
    }
    // Must be read before the next statement, which moves archive away and leaves the pointer
    // null.
    const std::string source = archive->base().absolutePath();
    // The mount takes over both the tree and the archive. Only in the foreground does it get a
    // function to report through.
    quarn::ArchiveMount mount(std::move(tree), std::move(archive), options.foreground ? report : nullptr);
    try {
        // The mount point goes in as an absolute path, with the base archive's path as the source;
        // added archives are not named there.
        mount.mount(absolute, source);
    } catch (const std::exception &error) {
        report(mountPoint, error.what());
        return ExitProblems;
    }
    // Failure comes back as a negative errno value, hence the sign change before strerror(). A
    // result of 0 or more counts as success and ends with ExitOk.
    if (const int failure = mount.serve(options.foreground); failure < 0) {
        report(mountPoint, std::strerror(-failure));
        return ExitProblems;
    }
    return ExitOk;
}

} // namespace

const Command MountCommand{"mount", Usage, run};

} // namespace rez
