/*
 * Opens the archives a command names, merges them into one stack, and gives the command its
 * reports, exit codes and buffered output. prepare() opens the archives in order and keeps a
 * failure in the Opening without printing it; choose() then reports what it finds there, and
 * returns an exit code to stop with or -1 once stack and plan are handed over. Output gathers text
 * in a buffer until flush() sends it to standard output, and finish() turns a failed write into an
 * exit code. The signal handler shares one flag with the rest, through which a write cut short is
 * told apart from a real output error.
 */
#include "rez/shell.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "export/bulkplan.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "rez/numbers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rez {

namespace {

// Set from a signal handler: a lock-free atomic is as safe there as a
// sig_atomic_t, and threads and picture writers can watch it too.
std::atomic<bool> g_interrupted = false;
// With a lock inside, a handler that interrupted the thread holding it would wait forever, so such
// a platform must not build.
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int)
{
    // The flag publishes no other data, so relaxed order is enough.
    g_interrupted.store(true, std::memory_order_relaxed);
}

} // namespace

// Null means no objection, not that the archive can be read: a path that cannot be opened or
// examined gives null too, and read() meets the error when it opens the archive itself.
const char *unseekableKind(const std::string &archive)
{
    const bool standardInput = archive == "-";
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang here before its kind
    // could be told.
    const int fd = standardInput ? STDIN_FILENO : ::open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const char *kind = nullptr;
    struct stat st {};
    // Pipes and sockets are known by their mode. Other files are asked to seek by 0 from where
    // they are, which moves nothing but fails with ESPIPE where there is no position.
    if (::fstat(fd, &st) == 0) {
        if (S_ISFIFO(st.st_mode))
            kind = "a pipe";
        else if (S_ISSOCK(st.st_mode))
            kind = "a socket";
        else if (::lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE)
            kind = ::isatty(fd) ? "a terminal" : "a stream";
    }
    // Standard input was not opened here and is still to be read through /dev/stdin, so it stays
    // open.
    if (!standardInput)
        ::close(fd);
    return kind;
}

namespace {

// What escaped() makes of each byte of the code page once decoded: UTF-8
// of one character never needs its neighbours to be escaped, so a name
// escapes a byte at a time. At most 8 bytes each ("\\302\\201" for 0x81).
struct EscapedBytes {
    EscapedBytes()
    {
        for (int b = 0; b < 256; ++b) {
            const std::string text = escaped(quarn::cp1252ToUtf8(std::string(1, static_cast<char>(b))));
            // The escape must fit the 8 bytes of its entry. The rest stays zero, and length says
            // how much counts.
            std::memcpy(&bytes[b], text.data(), text.size());
            length[b] = static_cast<std::uint8_t>(text.size());
        }
    }

    // Writes the escape of each of `from` at `to`, which has room for 8
    // bytes a byte (the whole of each entry is copied); returns its end.
    char *write(char *to, std::string_view from) const
    {
        const char *at = from.data();
        const char *end = at + from.size();
        // Eight printable ASCII bytes but '\\' stand as they are, as most
        // names do.
        constexpr std::uint64_t Ones = 0x0101010101010101u;
        constexpr std::uint64_t Highs = 0x8080808080808080u;
        // Nonzero exactly when some byte of w is zero: 0x00 - 1 borrows and sets the high bit,
        // which ~w lets through. XOR with a repeated byte first turns a search for that byte into
        // a search for zero.
        const auto hasZero = [](std::uint64_t w) { return (w - Ones) & ~w & Highs; };
        while (end - at >= 8) {
            std::uint64_t w;
            std::memcpy(&w, at, 8);
            // In order: a byte above 0x7F, one below a space (0x1F - 0x20 gives 0xFF, high bit
            // set, while 'A' gives 0x21), DEL, and a backslash. The first block with any of these
            // ends the fast path, and all that is left goes through the table.
            if ((w & Highs) | ((w - 0x20 * Ones) & Highs) | hasZero(w ^ (0x7F * Ones)) | hasZero(w ^ ('\\' * Ones)))
                break;
            std::memcpy(to, at, 8);
            to += 8;
            at += 8;
        }
        for (; at != end; ++at) {
            const auto b = static_cast<unsigned char>(*at);
            // Copies all 8 bytes but moves on by the real length, so the next copy overwrites the
            // surplus. The last surplus lands past the returned end, which is why the room must be
            // 8 bytes for each byte even when the text is plain.
            std::memcpy(to, &bytes[b], sizeof bytes[b]);
            to += length[b];
        }
        return to;
    }

    std::uint64_t bytes[256] = {};
    std::uint8_t length[256] = {};
};

const EscapedBytes &escapedBytes()
{
    static const EscapedBytes table;
    return table;
}

constexpr std::size_t MostEscapedPerByte = sizeof(std::uint64_t);

} // namespace

// Grows the string to the worst case, writes, then cuts it back: 3 plain letters added to 5
// characters make it 29 long, then 8. `bytes` must not point into `to`, as the first resize may
// move its storage.
void appendEscapedText(std::string &to, std::string_view bytes)
{
    const std::size_t at = to.size();
    to.resize(at + bytes.size() * MostEscapedPerByte);
    char *end = escapedBytes().write(to.data() + at, bytes);
    to.resize(static_cast<std::size_t>(end - to.data()));
}

// An I/O error that carries a system error number is told in the system's words; any other by its
// own message.
std::string reasonOf(const std::exception &error)
{
    const auto *io = dynamic_cast<const quarn::IoError *>(&error);
    if (io && io->systemError() != 0)
        return std::strerror(io->systemError());
    return error.what();
}

// Goes straight to standard error, so lines an Output still holds may appear after it.
void report(const std::string &path, const std::string &reason)
{
    std::fprintf(stderr, "rez: %s: %s\n", escaped(path).c_str(), escaped(reason, false).c_str());
}

// False means nothing was printed, and the error is still the caller's to report.
bool reportedChange(const std::exception &error, const std::string &archive)
{
    const auto *io = dynamic_cast<const quarn::IoError *>(&error);
    if (!io || io->code() != quarn::FileChanged)
        return false;
    report(archive, "changed on disk since it was read");
    return true;
}

int usageError(const std::string &message, const char *usage)
{
    // The command's name is the word after "rez" on its usage line.
    std::string_view command = usage ? usage : "";
    constexpr std::string_view Prefix = "Usage: rez ";
    command = command.starts_with(Prefix) ? command.substr(Prefix.size()) : std::string_view();
    // A usage line starting "Usage: rez list " yields "list" and the hint 'rez list --help'. A
    // null usage, or one without the prefix, leaves the command empty and points to the general
    // help.
    command = command.substr(0, command.find_first_of(" \n"));
    const std::string help = command.empty() ? "rez --help" : "rez " + std::string(command) + " --help";
    std::fprintf(stderr, "rez: %s\nTry '%s'.\n", escaped(message).c_str(), help.c_str());
    return ExitUsage;
}

int showHelp(const char *usage)
{
    Output out;
    out.write(usage);
    const int failed = out.finish();
    return failed >= 0 ? failed : ExitOk;
}

std::string megabytes(std::int64_t bytes)
{
    return decimal(static_cast<double>(bytes) / 1e6, 1) + " MB";
}

void reportNotFiles(int count)
{
    if (count > 0)
        std::fprintf(stderr, "rez: %s left out\n",
                     counted(count, "entry that is not a file was", "entries that are not files were").c_str());
}

namespace {

// Opens one archive as prepare() does, telling nothing.
Opening::Read read(const std::string &archive)
{
    Opening::Read read;
    read.archive = archive;
    read.unseekable = unseekableKind(archive);
    if (read.unseekable)
        return read;
    const std::string path = archive == "-" ? "/dev/stdin" : archive;
    // The inner handler turns one kind of error into a status; whatever it throws again is caught
    // by the outer one and kept for choose() to report.
    try {
        try {
            read.opened = quarn::openArchive(path);
        } catch (const quarn::IoError &error) {
            // Too short even for the signature (/dev/null, an empty file):
            // no archive, as a shell user would say, rather than a short read.
            struct stat st {};
            // Only a file shorter than the signature area counts as no archive. A longer one that
            // ends too early keeps its read error.
            if (error.code() != quarn::ReadBeyondEndOfFile || ::stat(path.c_str(), &st) != 0
                || st.st_size >= static_cast<off_t>(quarn::rez::SignatureAreaSize))
                throw;
            read.opened.status = quarn::OpenResult::Status::NotAnArchive;
        }
    } catch (const std::exception &) {
        read.failure = std::current_exception();
    }
    return read;
}

bool canGoOn(const Opening::Read &read)
{
    // A damaged archive passes, so what was read of it still joins the stack.
    return !read.unseekable && !read.failure && read.opened.status != quarn::OpenResult::Status::NotAnArchive;
}

} // namespace

Opening prepare(const std::string &archive, const std::vector<std::string> &patterns, const Planning &planning)
{
    return prepare(std::vector{archive}, patterns, planning);
}

Opening prepare(const std::vector<std::string> &archives, const std::vector<std::string> &patterns,
                const Planning &planning)
{
    Opening opening;
    std::vector<std::shared_ptr<const quarn::OpenArchive>> opened;
    for (const std::string &archive : archives) {
        opening.reads.push_back(read(archive));
        // The archive that cannot go on is the last in reads, and stack and plan stay null.
        // choose() returns at that same read, before it would hand them over.
        if (!canGoOn(opening.reads.back()))
            return opening;
        // The stack's tree is all that is kept: each archive's own may go.
        opened.push_back(std::exchange(opening.reads.back().opened.archive, nullptr));
    }
    try {
        opening.archives = std::make_shared<const quarn::ArchiveStack>(std::move(opened));
        // The whole stack merged here, where a failure is told, plan or none.
        const quarn::DirectoryNode &root = opening.archives->tree().root();
        if (planning.plan) {
            opening.plan = std::make_unique<quarn::BulkPlan>(root, planning.pictures);
            opening.unused = opening.plan->select(patterns, planning.ignoreCase ? quarn::LetterCase::Ignore
                                                                                : quarn::LetterCase::Exact);
        }
    } catch (const std::exception &) {
        // A failed merge or plan belongs to no single archive, so it is laid on the first one,
        // which needs `archives` not to be empty. Stack and plan are both dropped, so no half-made
        // result remains.
        opening.reads.front().failure = std::current_exception();
        opening.archives.reset();
        opening.plan.reset();
    }
    return opening;
}

int choose(const std::string &archive, const std::vector<std::string> &added,
           const std::vector<std::string> &patterns, Chosen &chosen, const Planning &planning)
{
    std::vector<std::string> archives{archive};
    archives.insert(archives.end(), added.begin(), added.end());
    return choose(prepare(archives, patterns, planning), chosen);
}

// Reads are judged in the order they were opened, and the first that cannot be used decides the
// exit code. -1 means the command can go on, though chosen.damaged may be set.
int choose(Opening opening, Chosen &chosen)
{
    for (const Opening::Read &read : opening.reads) {
        const std::string &archive = read.archive;
        if (read.unseekable) {
            report(archive, std::string("the archive must be a file that can be read at any position, not ")
                                + read.unseekable + "; save it to a file first");
            return ExitProblems;
        }
        // Names are added in the stack's order, since changedName() uses an archive's index in the
        // stack as an index here.
        chosen.names.push_back(archive);
        if (read.failure) {
            try {
                // Thrown again to get at its type and message. read() and prepare() store only
                // exceptions derived from std::exception, so the handler below meets them all.
                std::rethrow_exception(read.failure);
            } catch (const std::exception &error) {
                if (std::string_view(error.what()) == quarn::TooLargeMessage) {
                    report(archive, "larger than 2 GiB, which a REZ archive cannot be");
                    return ExitNotAnArchive;
                }
                report(archive, reasonOf(error));
            }
            return ExitProblems;
        }
        const quarn::OpenResult &opened = read.opened;
        if (opened.status == quarn::OpenResult::Status::NotAnArchive) {
            report(archive, "not a Quarn REZ archive");
            return ExitNotAnArchive;
        }
        if (opened.status == quarn::OpenResult::Status::Damaged) {
            // What was read before the damage is still worth having.
            std::string reason = opened.failureMessage();
            // The exception itself may hold a system error, which reasonOf() prefers; one of a
            // foreign type leaves failureMessage() as the reason.
            try {
                std::rethrow_exception(opened.failure);
            } catch (const std::exception &error) {
                reason = reasonOf(error);
            } catch (...) {
            }
            report(archive, reason + "; going on with what was read before");
            chosen.damaged = true;
        }
    }
    chosen.archives = std::move(opening.archives);
    chosen.plan = std::move(opening.plan);
    // A pattern that found nothing does not stop the command, but sets the same flag as a damaged
    // archive.
    for (const std::string &pattern : opening.unused) {
        report(pattern, "not found in the archive");
        chosen.damaged = true;
    }
    return -1;
}

const std::string &Chosen::changedName() const
{
    // With no stack, or no changed archive in it, the first name is given, so names must hold at
    // least one.
    const int changed = archives ? archives->changedArchive() : -1;
    return names[changed < 0 ? 0 : static_cast<std::size_t>(changed)];
}

bool isStandardOutput(const std::string &path)
{
    if (path == "-")
        return true;
    // Comparing device and inode finds the same file under another name or through a link. A path
    // that does not exist yet is never standard output.
    struct stat named {};
    struct stat out {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && named.st_dev == out.st_dev
           && named.st_ino == out.st_ino;
}

// Needs a chosen.plan, which prepare() makes only when planning.plan is set. Walks the items in
// order and takes the first exact match, with letter case counting even if the patterns ignored
// it.
const quarn::EntryRecord *fileAt(const Chosen &chosen, const std::string &path)
{
    for (const quarn::BulkPlan::Item &item : chosen.plan->items())
        if (item.action != quarn::BulkPlan::Action::NotAFile && chosen.plan->internalPath(item) == path)
            return &item.entry;
    return nullptr;
}

// A write that fails here goes unreported; finish() must be called first to learn of it.
Output::~Output()
{
    flush();
}

void Output::write(std::string_view text)
{
    append(text);
    if (m_used >= FlushAt)
        flush();
}

void Output::line(std::string_view text)
{
    append(escaped(text));
    endLine();
}

// Returns the length once escaped, not bytes.size(): a lone 0x81 counts as 8. It does not flush by
// itself.
std::size_t Output::appendText(std::string_view bytes)
{
    char *at = room(bytes.size() * MostEscapedPerByte);
    const char *end = escapedBytes().write(at, bytes);
    m_used += static_cast<std::size_t>(end - at);
    return static_cast<std::size_t>(end - at);
}

void Output::appendNumber(std::int32_t value, int width)
{
    // As printf's "%*d" has it, without its parsing: spaces, the sign, the
    // digits, written from the right where they go.
    const auto negative = value < 0;
    // Negated as unsigned, because the lowest value, -2147483648, has no positive counterpart in
    // 32 bits and -value would overflow.
    const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    std::size_t length = negative ? 2 : 1;
    for (std::uint32_t rest = magnitude; rest >= 10; rest /= 10)
        ++length;
    // A number wider than its field is not cut. -42 has length 3, so width 6 puts three spaces
    // before it and width 2 still takes three places.
    const std::size_t field = std::max(length, static_cast<std::size_t>(std::max(width, 0)));
    char *at = room(field);
    char *digit = at + field;
    std::uint32_t rest = magnitude;
    // Runs at least once, so that 0 gives a digit.
    do {
        *--digit = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--digit = '-';
    while (digit != at)
        *--digit = ' ';
    m_used += field;
}

void Output::grow(std::size_t bytes)
{
    // Doubling keeps many small appends cheap; the second term serves an empty buffer or one large
    // request, as 290 for 200 more bytes after 90 used of 100.
    m_buffer.resize(std::max(2 * m_buffer.size(), m_used + bytes));
}

void Output::flush()
{
    // After one failure nothing more is written, so the output ends there instead of going on
    // after a gap. The buffer is emptied either way, and errno is saved before another call can
    // change it.
    if (!m_failed && m_used != 0
        && (std::fwrite(m_buffer.data(), 1, m_used, stdout) != m_used || std::fflush(stdout) != 0)) {
        m_failed = true;
        m_error = errno;
    }
    m_used = 0;
}

int Output::finish()
{
    flush();
    // flush() leaves stdout alone when its buffer is empty, so this catches an error in text that
    // reached stdout another way.
    if (!m_failed && std::fflush(stdout) != 0) {
        m_failed = true;
        m_error = errno;
    }
    if (!m_failed)
        return -1;
    // A signal cut a write to a slow reader short: the command is stopping.
    if (m_error == EINTR && interrupted())
        return ExitInterrupted;
    std::fprintf(stderr, "rez: standard output: %s\n", std::strerror(m_error));
    return ExitProblems;
}

void catchInterrupts()
{
    // The zeroed flags leave out SA_RESTART, so a blocked write returns with EINTR instead of
    // resuming, and finish() can answer with ExitInterrupted.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool interrupted()
{
    return g_interrupted.load(std::memory_order_relaxed);
}

// Watchers get it const, so they can poll the flag but not set it. It lives as long as the
// program, so the reference may be kept.
const std::atomic<bool> &interruptFlag()
{
    return g_interrupted;
}

} // namespace rez
