#define FUSE_USE_VERSION 312

#include "mount/archivemount.h"

#include "mount/picturefile.h"

#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace quarn {

namespace {

// The tree never changes while mounted, so names and folders stand for as
// long as the kernel cares to keep them. A file's attributes are asked for
// again after a second: once the archive has changed they fail, and the
// kernel drops what it cached of the file's bytes.
constexpr double NameTimeout = 86400;
constexpr double FolderTimeout = 86400;
constexpr double FileTimeout = 1;

// The modes of a plain folder tree, so that what a user copies out with cp
// is theirs to change; the mount itself is read-only all the same ("ro":
// the kernel answers every write EROFS).
constexpr mode_t FolderMode = 0755;
constexpr mode_t FileMode = 0644;

// What libfuse says while a mount is being made, for the message when it fails.
std::string *g_fuseMessages = nullptr;

void keepFuseMessage(fuse_log_level, const char *format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string message = text;
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    if (message.starts_with("fuse: "))
        message.erase(0, 6);
    if (g_fuseMessages && !message.empty())
        *g_fuseMessages = message;
}

ArchiveMount &mountOf(fuse_req_t request)
{
    return *static_cast<ArchiveMount *>(fuse_req_userdata(request));
}

} // namespace

// The kernel's requests, each answered from the tree, the archive or a picture.
struct FuseOperations {
    static void init(void *userdata, fuse_conn_info *connection)
    {
        auto &mount = *static_cast<ArchiveMount *>(userdata);
        mount.m_noOpendir = (connection->capable & FUSE_CAP_NO_OPENDIR_SUPPORT) != 0;
    }

    static void lookup(fuse_req_t request, fuse_ino_t parent, const char *name)
    {
        ArchiveMount &mount = mountOf(request);
        std::uint32_t folder;
        if (!mount.nodeOf(parent, folder) || mount.m_tree.kind(folder) != MountTree::Kind::Folder) {
            fuse_reply_err(request, ENOTDIR);
            return;
        }
        fuse_entry_param entry{};
        entry.entry_timeout = NameTimeout;
        const std::uint32_t node = mount.m_tree.lookup(folder, name);
        if (node != MountTree::NoNode) {
            // The kernel holds the folder through a lookup (libfuse 3.14
            // cannot ask for parallel lookups): one that waited for a render
            // would stall every other name of the folder. A picture not
            // rendered yet is named at once, with attributes that hold for
            // no time and a size of 0, so that a stat, or a read, asks for
            // them again first; that getattr waits for the render.
            const std::optional<std::int64_t> size = knownSize(mount, node);
            if (!mount.attributes(node, entry.attr, size.value_or(0))) {
                fuse_reply_err(request, EIO);
                return;
            }
            entry.ino = node + 1;
            entry.attr_timeout = size ? mount.attributeTimeout(node) : 0;
        }
        // An entry of inode 0 tells the kernel to remember that the name is not there.
        fuse_reply_entry(request, &entry);
    }

    static void getattr(fuse_req_t request, fuse_ino_t ino, fuse_file_info *)
    {
        ArchiveMount &mount = mountOf(request);
        std::uint32_t node;
        if (!mount.nodeOf(ino, node)) {
            fuse_reply_err(request, ENOENT);
            return;
        }
        auto answer = [&mount, request, node](std::int64_t pictureSize) {
            struct stat st {};
            if (mount.attributes(node, st, pictureSize))
                fuse_reply_attr(request, &st, mount.attributeTimeout(node));
            else
                fuse_reply_err(request, EIO);
        };
        if (const std::optional<std::int64_t> size = knownSize(mount, node)) {
            answer(*size);
            return;
        }
        // Answered from the thread that renders the picture, while this one
        // goes on answering others.
        const MountTree &tree = mount.m_tree;
        mount.m_pictures.picture(tree.archive(node), tree.position(node), tree.size(node),
                                 [&mount, request, node, answer](const PictureCache::Outcome &outcome) {
                                     if (outcome.stopped) {
                                         fuse_reply_err(request, EIO);
                                         return;
                                     }
                                     mount.tell(node, outcome.failure);
                                     answer(outcome.picture ? outcome.picture->size() : 0);
                                 });
    }

    // The size of the picture `node` when known without rendering it; for
    // any other node, 0.
    static std::optional<std::int64_t> knownSize(const ArchiveMount &mount, std::uint32_t node)
    {
        const MountTree &tree = mount.m_tree;
        if (tree.kind(node) != MountTree::Kind::Picture)
            return 0;
        return mount.m_pictures.knownSize(tree.archive(node), tree.position(node), tree.size(node));
    }

    static void open(fuse_req_t request, fuse_ino_t ino, fuse_file_info *info)
    {
        ArchiveMount &mount = mountOf(request);
        std::uint32_t node;
        if (!mount.nodeOf(ino, node)) {
            fuse_reply_err(request, ENOENT);
            return;
        }
        const MountTree &tree = mount.m_tree;
        if (tree.kind(node) == MountTree::Kind::Folder) {
            fuse_reply_err(request, EISDIR);
            return;
        }
        // Its mode lets the owner write, which the kernel refuses first on
        // a read-only mount; were it ever asked, the answer is the same.
        if ((info->flags & O_ACCMODE) != O_RDONLY) {
            fuse_reply_err(request, EROFS);
            return;
        }
        if (!mount.m_archive->unchanged(true)) {
            fuse_reply_err(request, EIO);
            return;
        }
        if (tree.kind(node) == MountTree::Kind::Picture) {
            // Answered once the picture is there, maybe from the thread that
            // renders it; `info` is gone by then.
            auto answer = [&mount, request, node, opened = *info](const PictureCache::Outcome &outcome) mutable {
                mount.tell(node, outcome.failure);
                if (!outcome.picture) {
                    fuse_reply_err(request, EIO);
                    return;
                }
                opened.fh = reinterpret_cast<std::uint64_t>(new PictureCache::Picture(outcome.picture));
                opened.keep_cache = 1;
                reply(request, opened);
            };
            mount.m_pictures.picture(tree.archive(node), tree.position(node), tree.size(node), std::move(answer));
            return;
        }
        if (mount.m_archive->holds(tree.archive(node), tree.position(node), tree.size(node))) {
            info->keep_cache = 1;
        } else {
            // Past the archive's end the reads fail; through the page cache
            // the kernel would take the first short read for the file's end.
            info->direct_io = 1;
        }
        reply(request, *info);
    }

    static void reply(fuse_req_t request, const fuse_file_info &info)
    {
        if (fuse_reply_open(request, &info) != 0)
            delete reinterpret_cast<PictureCache::Picture *>(info.fh); // the open was given up meanwhile
    }

    static void read(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info *info)
    {
        ArchiveMount &mount = mountOf(request);
        std::uint32_t node;
        if (!mount.nodeOf(ino, node)) {
            fuse_reply_err(request, ENOENT);
            return;
        }
        std::vector<char> &buffer = mount.m_reply;
        if (buffer.size() < size)
            buffer.resize(size);
        const auto *picture = reinterpret_cast<const PictureCache::Picture *>(info->fh);
        const MountTree &tree = mount.m_tree;
        const ssize_t got = picture ? (*picture)->read(offset, buffer.data(), size)
                                    : mount.m_archive->read(tree.archive(node), tree.position(node), tree.size(node),
                                                            offset, buffer.data(), size);
        if (got < 0)
            fuse_reply_err(request, static_cast<int>(-got));
        else
            fuse_reply_buf(request, buffer.data(), static_cast<std::size_t>(got));
    }

    static void release(fuse_req_t request, fuse_ino_t, fuse_file_info *info)
    {
        delete reinterpret_cast<PictureCache::Picture *>(info->fh);
        fuse_reply_err(request, 0);
    }

    static void opendir(fuse_req_t request, fuse_ino_t, fuse_file_info *info)
    {
        // Nothing to open: without the round trip, a walk of many folders is quicker.
        if (mountOf(request).m_noOpendir)
            fuse_reply_err(request, ENOSYS);
        else
            fuse_reply_open(request, info);
    }

    static void readdir(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info *)
    {
        list(request, ino, size, offset, false);
    }

    static void readdirplus(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info *)
    {
        list(request, ino, size, offset, true);
    }

    // A folder's entries from `offset` on, as many as fit in `size` bytes:
    // 0 is ".", 1 is "..", and 2 + k the folder's child k. With `plus`, a
    // child folder comes with its attributes, so that walking into it asks
    // nothing more; a file comes without, for the kernel to make nothing of
    // the thousands of files a walk only counts.
    static void list(fuse_req_t request, fuse_ino_t ino, size_t size, off_t offset, bool plus)
    {
        ArchiveMount &mount = mountOf(request);
        const MountTree &tree = mount.m_tree;
        std::uint32_t folder;
        if (!mount.nodeOf(ino, folder) || tree.kind(folder) != MountTree::Kind::Folder) {
            fuse_reply_err(request, ENOTDIR);
            return;
        }
        std::vector<char> &buffer = mount.m_reply;
        if (buffer.size() < size)
            buffer.resize(size);
        std::size_t used = 0;
        const std::uint64_t end = std::uint64_t(tree.childCount(folder)) + 2;
        for (auto at = static_cast<std::uint64_t>(std::max<off_t>(offset, 0)); at < end; ++at) {
            fuse_entry_param entry{};
            const char *name;
            if (at < 2) {
                name = at == 0 ? "." : "..";
                entry.attr.st_ino = (at == 0 ? folder : tree.parent(folder)) + 1;
                entry.attr.st_mode = S_IFDIR;
            } else {
                const auto node = static_cast<std::uint32_t>(tree.firstChild(folder) + at - 2);
                name = tree.name(node);
                entry.attr.st_ino = node + 1;
                entry.attr.st_mode = S_IFREG;
                if (tree.kind(node) == MountTree::Kind::Folder) {
                    mount.attributes(node, entry.attr);
                    entry.ino = node + 1;
                    entry.attr_timeout = FolderTimeout;
                    entry.entry_timeout = NameTimeout;
                }
            }
            char *into = buffer.data() + used;
            const std::size_t room = size - used;
            const auto next = static_cast<off_t>(at + 1);
            const std::size_t added = plus ? fuse_add_direntry_plus(request, into, room, name, &entry, next)
                                           : fuse_add_direntry(request, into, room, name, &entry.attr, next);
            if (added > room)
                break;
            used += added;
        }
        fuse_reply_buf(request, buffer.data(), used);
    }
};

ArchiveMount::ArchiveMount(MountTree tree, std::unique_ptr<ArchiveFile> archive, Report report)
    : m_tree(std::move(tree))
    , m_archive(std::move(archive))
    , m_pictures(*m_archive)
    , m_report(report)
    , m_owner(::getuid())
    , m_group(::getgid())
{
}

ArchiveMount::~ArchiveMount()
{
    // Those waiting for a picture answer through the session.
    m_pictures.stop();
    if (m_session) {
        if (m_mounted)
            fuse_session_unmount(m_session);
        fuse_session_destroy(m_session);
    }
}

void ArchiveMount::mount(const std::string &mountPoint, const std::string &source)
{
    static const fuse_lowlevel_ops operations = [] {
        fuse_lowlevel_ops ops{};
        ops.init = FuseOperations::init;
        ops.lookup = FuseOperations::lookup;
        ops.getattr = FuseOperations::getattr;
        ops.open = FuseOperations::open;
        ops.read = FuseOperations::read;
        ops.release = FuseOperations::release;
        ops.opendir = FuseOperations::opendir;
        ops.readdir = FuseOperations::readdir;
        ops.readdirplus = FuseOperations::readdirplus;
        return ops;
    }();

    // The source is a mount option, where a comma or backslash needs escaping.
    char *options = nullptr;
    const std::string sourceOption = "fsname=" + source;
    if (fuse_opt_add_opt(&options, "ro,default_permissions,subtype=rez") != 0
        || fuse_opt_add_opt_escaped(&options, sourceOption.c_str()) != 0)
        throw std::bad_alloc();
    char program[] = "rez";
    char dashO[] = "-o";
    char *arguments[] = {program, dashO, options, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, arguments);

    std::string said;
    g_fuseMessages = &said;
    fuse_set_log_func(keepFuseMessage);
    m_session = fuse_session_new(&args, &operations, sizeof operations, this);
    m_mounted = m_session && fuse_session_mount(m_session, mountPoint.c_str()) == 0;
    fuse_set_log_func(nullptr);
    g_fuseMessages = nullptr;
    fuse_opt_free_args(&args);
    std::free(options);
    if (!m_mounted)
        throw MountError(said.empty() ? "cannot mount a FUSE file system here" : said);
}

int ArchiveMount::serve(bool foreground)
{
    if (fuse_set_signal_handlers(m_session) != 0)
        return -EINVAL;
    if (fuse_daemonize(foreground ? 1 : 0) != 0) {
        fuse_remove_signal_handlers(m_session);
        return -ECHILD;
    }
    const int result = loop();
    m_pictures.stop();
    fuse_remove_signal_handlers(m_session);
    fuse_session_unmount(m_session);
    m_mounted = false;
    // A signal that ended the loop is the way a foreground mount ends.
    return std::min(result, 0);
}

// One thread answers (pictures render on threads of their own): the kernel
// asks one thing at a time of a walk or a cat, and on a busy machine more
// threads made a first cat slower. After an answer the thread keeps looking
// for the next request for 100 microseconds before it sleeps: a walk asks
// again within tens of them, and waking a sleeping processor for each of its
// round trips costs more than the asking, most of all on a virtual machine,
// where a wake-up is an interrupt through the host. find over a million
// files took 3.5 s, now 1.4 s.
int ArchiveMount::loop()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto LookFor = std::chrono::microseconds(100);
    const int fd = fuse_session_fd(m_session);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return fuse_session_loop(m_session);
    fuse_buf buffer{};
    int result = 0;
    auto answered = Clock::now();
    while (!fuse_session_exited(m_session)) {
        result = fuse_session_receive_buf(m_session, &buffer);
        if (result == -EAGAIN) {
            result = 0;
            if (Clock::now() - answered < LookFor)
                continue;
            pollfd ready{fd, POLLIN, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (result == -EINTR) {
            result = 0;
            continue;
        }
        if (result <= 0)
            break;
        fuse_session_process_buf(m_session, &buffer);
        answered = Clock::now();
    }
    std::free(buffer.mem);
    return result;
}

bool ArchiveMount::nodeOf(unsigned long ino, std::uint32_t &node) const
{
    if (ino == 0 || ino > m_tree.nodeCount())
        return false;
    node = static_cast<std::uint32_t>(ino - 1);
    return true;
}

bool ArchiveMount::attributes(std::uint32_t node, struct stat &st, std::int64_t pictureSize)
{
    st = {};
    st.st_ino = node + 1;
    st.st_uid = m_owner;
    st.st_gid = m_group;
    st.st_atim = st.st_mtim = st.st_ctim = m_archive->modified(m_tree.archive(node));
    switch (m_tree.kind(node)) {
    case MountTree::Kind::Folder:
        st.st_mode = S_IFDIR | FolderMode;
        st.st_nlink = 2 + m_tree.subfolderCount(node);
        return true;
    case MountTree::Kind::File:
        st.st_size = m_tree.size(node);
        break;
    case MountTree::Kind::Picture:
        st.st_size = pictureSize;
        break;
    }
    st.st_mode = S_IFREG | FileMode;
    st.st_nlink = 1;
    st.st_blocks = (st.st_size + 511) / 512;
    st.st_blksize = 1 << 20;
    return m_archive->unchanged(false);
}

double ArchiveMount::attributeTimeout(std::uint32_t node) const
{
    return m_tree.kind(node) == MountTree::Kind::Folder ? FolderTimeout : FileTimeout;
}

void ArchiveMount::tell(std::uint32_t node, const std::string &failure) const
{
    if (!failure.empty() && m_report)
        m_report(m_tree.path(node), failure);
}

} // namespace quarn
