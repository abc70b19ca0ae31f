#pragma once

// What every rez command shares: exit statuses, messages in the shell's
// form "rez: PATH: reason", opening and choosing.

#include "archive/rezreader.h"
#include "export/bulkplan.h"
#include "platform/terminaltext.h"

#include <atomic>

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {
class ArchiveStack;
class BulkPlan;
class OpenArchive;
struct EntryRecord;
}

namespace rez {

constexpr int ExitOk = 0;
constexpr int ExitProblems = 1;
constexpr int ExitNotAnArchive = 2;
constexpr int ExitArchiveChanged = 2;
constexpr int ExitUsage = 64;
constexpr int ExitInterrupted = 130;

// Text for a terminal or a pipe with every control character escaped.
inline std::string escaped(std::string_view text, bool backslashToo = true)
{
    return quarn::terminalText(text, backslashToo);
}
// An archive's text in its code page, decoded to UTF-8 and escaped as
// escaped() does it, added to the end of `to`: the same as
// escaped(cp1252ToUtf8(bytes)), a byte at a time from a table.
void appendEscapedText(std::string &to, std::string_view bytes);

// Why `error` happened, in the system's own words where the system said
// it ("No such file or directory", "Is a directory"), as other tools of the
// shell tell it; otherwise its message.
std::string reasonOf(const std::exception &error);

// "rez: PATH: reason" on standard error, the path escaped.
void report(const std::string &path, const std::string &reason);

// What a file to be read is when it cannot be read at any position: a
// pipe, a socket, a terminal ("-" is standard input). Null when it can be,
// and when it cannot be opened, which its reader then tells in its own
// words. Never waits for a writer at a pipe.
const char *unseekableKind(const std::string &path);

// Whether `error` is the archive found no longer the file it was read
// from; if so, says "rez: ARCHIVE: changed on disk since it was read".
// Such a run ends with ExitArchiveChanged.
bool reportedChange(const std::exception &error, const std::string &archive);

// A usage error as GNU tools tell it, in two lines on standard error:
// "rez: MESSAGE" and "Try 'rez COMMAND --help'.", COMMAND the one whose
// usage (its help, "Usage: rez COMMAND ...") is given; "Try 'rez --help'."
// without one. Returns ExitUsage.
int usageError(const std::string &message, const char *usage = nullptr);

// Writes the help text to standard output; returns the exit status.
int showHelp(const char *usage);

// "0.2 MB", its number as the locale writes it (rez/numbers.h).
std::string megabytes(std::int64_t bytes);

// Says how many entries that are not files were left out, if any: "rez: 1
// entry that is not a file was left out", "rez: 2 entries ...".
void reportNotFiles(int count);

// The archives opened, in load order, and the files the patterns choose.
struct Chosen {
    std::shared_ptr<const quarn::ArchiveStack> archives;
    std::unique_ptr<quarn::BulkPlan> plan;
    bool damaged = false; // something was told on standard error already
    std::vector<std::string> names; // the archives as given, for messages

    // The archive as given of the first one of the stack that changed on
    // disk since it was read, or of the first when none did: the one to name
    // for a run stopped by IoError(FileChanged).
    const std::string &changedName() const;
};

// How a plan is made: with the pictures of textures (extract --png), and
// with patterns that ignore case (-i); or none at all, for a command that
// walks the tree itself (list), when the patterns are left to it.
struct Planning {
    quarn::BulkPlan::Pictures pictures = quarn::BulkPlan::Pictures::None;
    bool ignoreCase = false;
    bool plan = true;
};

// Archives opened and planned with nothing said yet, so that two can be
// opened at once; choose() says what there is to say.
struct Opening {
    struct Read {
        std::string archive;              // as given
        const char *unseekable = nullptr; // what it is when it cannot be read at any position
        std::exception_ptr failure;       // why it could not be opened
        quarn::OpenResult opened;         // its status and failure; the archive went into the stack
    };
    std::vector<Read> reads; // in load order, up to the first that cannot go on
    std::shared_ptr<const quarn::ArchiveStack> archives;
    std::unique_ptr<quarn::BulkPlan> plan;
    std::vector<std::string> unused; // the patterns that chose nothing
};
Opening prepare(const std::string &archive, const std::vector<std::string> &patterns, const Planning &planning = {});
// A stack: the archives in load order.
Opening prepare(const std::vector<std::string> &archives, const std::vector<std::string> &patterns,
                const Planning &planning = {});

// Opens the archive ("-" for standard input), then each of `added` over it,
// and plans what the patterns choose in the merged view. Returns an exit
// status when there is nothing to go on with, or -1.
int choose(const std::string &archive, const std::vector<std::string> &added,
           const std::vector<std::string> &patterns, Chosen &chosen, const Planning &planning = {});
// The same for an archive prepared already, telling what prepare() found.
int choose(Opening opening, Chosen &chosen);

// Whether an output named on the command line is standard output: "-",
// or a name for the same file (/dev/stdout, /dev/fd/1, or the file it was
// sent to). What is written there goes straight to it.
bool isStandardOutput(const std::string &path);

// The file entry at `path`, as "rez list" prints it, or null when there is
// none.
const quarn::EntryRecord *fileAt(const Chosen &chosen, const std::string &path);

// Standard output, written in large blocks. A failed write (a full disk, a
// closed pipe) is remembered and told once by finish(), which returns the
// exit status it calls for (ExitProblems; ExitInterrupted when a signal cut
// the write short) or -1 when all went out.
class Output {
public:
    Output() = default;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    ~Output();

    void write(std::string_view text);
    // A line: the text, escaped, and a newline.
    void line(std::string_view text);
    void flush();
    bool failed() const { return m_failed; }
    int finish();

    // A line put together piece by piece, each piece added as it is
    // (append), as an archive's text (appendText, as appendEscapedText()
    // writes it) or as a number right-aligned in `width` columns; endLine()
    // ends it.
    void append(std::string_view text)
    {
        char *at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        m_used += text.size();
    }
    // Returns the number of bytes it added.
    std::size_t appendText(std::string_view bytes);
    void appendNumber(std::int32_t value, int width);
    void endLine()
    {
        *room(1) = '\n';
        ++m_used;
        if (m_used >= FlushAt)
            flush();
    }

private:
    // Written out once this much has gathered.
    static constexpr std::size_t FlushAt = 1 << 16;

    // Room for `bytes` more at the end; the pieces of a line gather there.
    char *room(std::size_t bytes)
    {
        if (m_buffer.size() - m_used < bytes)
            grow(bytes);
        return m_buffer.data() + m_used;
    }
    void grow(std::size_t bytes);

    std::vector<char> m_buffer = std::vector<char>(2 * FlushAt);
    std::size_t m_used = 0;
    bool m_failed = false;
    int m_error = 0;
};

// Ctrl+C, a hang-up and SIGTERM set a flag that the commands' loops look at;
// the command then cleans up and exits with ExitInterrupted.
void catchInterrupts();
bool interrupted();
// The same, for what reads a flag of its own (quarn::StoppableRows).
const std::atomic<bool> &interruptFlag();

} // namespace rez
