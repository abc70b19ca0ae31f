#pragma once

#include "archive/entryrecord.h"
#include "platform/binaryfile.h"
#include "search/searchpattern.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class ArchiveStack;

// Searches the bytes of chosen files for a pattern. Each archive of the
// stack is read once, front to back: its chosen files in position order,
// neighbours in one read, a large file a part at a time (each part read
// with the pattern's length less one beyond it, so that a match across two
// parts is found once, by the part it starts in). A few reads a step, on as
// many threads as the processor has cores (up to four), so that the
// caller's loop decides whether to go on. Every position a match starts at
// counts: "aaa" is found twice in "aaaa".
//
// Time and memory follow the bytes chosen, never what a file claims: files
// shorter than the pattern are not read, entries that lie outside their
// archive are told and not read, and a step holds at most MaxMatchesPerRun
// matches a read.
class ContentSearch {
public:
    // How much is wanted of each file.
    enum class Detail : std::uint8_t {
        Files,   // whether it matches: a file is read up to its first match
        Counts,  // the number of matches and the first one's offset
        Matches, // also each match, with the bytes around it, as found
    };

    enum class Status : std::uint8_t {
        Waiting,  // not searched to its end yet
        Searched, // count and first are final
        Outside,  // its data lies (partly) outside its archive: not read
        Failed,   // a read failed: error says why
    };

    struct File {
        EntryRecord entry;
        Status status = Status::Waiting;
        std::int64_t count = 0;  // of Detail::Files: 1 once a match is found
        std::int64_t first = -1; // the first match's offset in the file, or -1
        std::string error;       // for Failed: the file layer's message
        int systemError = 0;     // for Failed: the system's number for it, or 0
    };

    // One match of the last step, with up to ContextBytes before it and
    // after its start (and up to ShownBytes of the match itself), within
    // its file.
    struct Match {
        std::uint32_t file;  // index into files()
        std::int64_t offset; // of the match in the file
        std::uint32_t contextBegin;
        std::uint16_t contextLength;
        std::uint16_t matchAt; // where the match starts in the context
    };

    // The most bytes of one archive read at once: neighbouring files
    // together, or a part of a large one (the part longer for a pattern
    // longer than this, so that a part never reads more than twice its
    // length).
    static constexpr std::int64_t RunBytes = 1 << 20;
    // Bytes between two files that a read covers rather than starting a
    // read of its own.
    static constexpr std::int64_t GapBytes = 32 << 10;
    static constexpr int ContextBytes = 16;
    static constexpr int ShownBytes = 32;
    // A read that finds more than this many matches (Detail::Matches) ends
    // there, and the next step goes on after the last.
    static constexpr std::size_t MaxMatchesPerRun = 4096;

    // Each entry's bytes are read from the archive of the stack it comes
    // from (EntryRecord::archive).
    ContentSearch(SearchPattern pattern, std::shared_ptr<const ArchiveStack> archives, std::vector<EntryRecord> files,
                  Detail detail = Detail::Counts);
    ~ContentSearch();
    ContentSearch(const ContentSearch &) = delete;
    ContentSearch &operator=(const ContentSearch &) = delete;

    // Opens a reader of each archive that holds a chosen file and settles
    // what needs no reading: entries outside their archive, files shorter
    // than the pattern. Throws IoError (the archive changed on disk, too
    // many open files).
    void start();
    bool atEnd() const;
    // Searches the next few reads' worth. A read that fails makes its files
    // Failed and the work goes on. Throws IoError(FileChanged), with nothing
    // of the step told, once an archive is no longer the file it was read
    // from.
    void step();

    const std::vector<File> &files() const { return m_files; }
    // The files settled by the last step (or by start()), in the order
    // they were settled: each archive's in position order of their ends.
    const std::vector<std::uint32_t> &settled() const { return m_settled; }
    // The matches the last step found, in the order they lie in the
    // archives (Detail::Matches only).
    const std::vector<Match> &matches() const { return m_matches; }
    std::string_view context(const Match &match) const
    {
        return std::string_view(m_contexts).substr(match.contextBegin, match.contextLength);
    }
    // Bytes read from the archives so far, for progress.
    std::int64_t bytesRead() const { return m_bytesRead; }
    std::int64_t bytesToRead() const { return m_bytesToRead; }

private:
    struct Run;
    struct Finding;
    struct Work;

    Run nextRun();
    void search(const Run &run, Finding &finding, char *bytes, char *folded);
    void settle(std::uint32_t file, Status status);

    SearchPattern m_pattern;
    std::shared_ptr<const ArchiveStack> m_archives;
    Detail m_detail;
    std::vector<File> m_files;
    std::vector<BinaryFile> m_readers;    // by archive; open for those with files to read
    std::vector<std::int64_t> m_archiveSizes;
    std::vector<std::uint32_t> m_order; // the files to read, by archive, then position
    std::size_t m_next = 0;             // into m_order
    std::int64_t m_done = 0;            // match starts of m_order[m_next] searched so far
    unsigned m_threads = 1;
    std::size_t m_bufferSize = 0;
    std::vector<std::unique_ptr<char[]>> m_buffers; // two for each thread: the bytes and their folded copy
    std::vector<std::uint32_t> m_settled;
    std::vector<Match> m_matches;
    std::string m_contexts;
    std::int64_t m_bytesRead = 0;
    std::int64_t m_bytesToRead = 0;
};

} // namespace quarn
