#pragma once

#include "mount/archivefile.h"
#include "mount/mounttree.h"
#include "mount/picturecache.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

struct fuse_session;

namespace quarn {

// A mount that could not be made; the message says why.
class MountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An archive served as a read-only FUSE file system: the tree laid out at
// mount, each file's bytes read from the archive when asked for (the kernel
// caches them as it caches any file's), each picture rendered when first
// wanted, beside the thread that answers the rest. Folders are 0555 and
// files 0444, owned by the user who mounts, with the archive's modification
// time.
class ArchiveMount {
public:
    // Where a picture that cannot be rendered is told: its path and why.
    using Report = void (*)(const std::string &path, const std::string &reason);

    ArchiveMount(MountTree tree, std::unique_ptr<ArchiveFile> archive, Report report);
    ~ArchiveMount();
    ArchiveMount(const ArchiveMount &) = delete;
    ArchiveMount &operator=(const ArchiveMount &) = delete;

    // Mounts the file system on the folder `mountPoint` (an absolute path),
    // named `source` in the system's table of mounts. Throws MountError.
    void mount(const std::string &mountPoint, const std::string &source);

    // Serves the mount until it is unmounted, or until Ctrl+C, SIGTERM or a
    // hang-up, which unmount it. Unless `foreground`, goes to the background
    // first: the calling process exits with status 0 and a child of it
    // serves. Returns 0, or a negative errno value after a failure.
    int serve(bool foreground);

private:
    friend struct FuseOperations;

    int loop();
    bool nodeOf(unsigned long ino, std::uint32_t &node) const;
    // Fills the attributes of `node`, a picture's with its picture's size;
    // false when they cannot be had.
    bool attributes(std::uint32_t node, struct stat &st, std::int64_t pictureSize = 0);
    double attributeTimeout(std::uint32_t node) const;
    void tell(std::uint32_t node, const std::string &failure) const;

    MountTree m_tree;
    std::unique_ptr<ArchiveFile> m_archive;
    PictureCache m_pictures;
    Report m_report;
    uid_t m_owner;
    gid_t m_group;
    bool m_noOpendir = false; // the kernel takes no answer to opendir as yes
    std::vector<char> m_reply; // what a read or a listing sends back, on the serving thread alone
    fuse_session *m_session = nullptr;
    bool m_mounted = false;
};

} // namespace quarn
