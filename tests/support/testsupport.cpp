/*
 * Gives tests scratch folders, archives and damaged bytes, and reads back what came of them. A
 * TempDir owns a folder; runTool() runs a shell line inside it, catches the output in two dot
 * files and reads them with readFile(). readIndexedPng() joins two such runs to recover a palette
 * and pixel indices. openAndDump() turns the outcomes of openArchive() into one value to compare,
 * while archiveOver() skips the parser and pairs a file with a tree from the test.
 */
#include "tests/support/testsupport.h"
#include "archive/openarchive.h"

#include "platform/ioerror.h"
#include "tools/treedump.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarn::test {

TempDir::TempDir()
{
    // Absolute whatever TMPDIR says: tests hand these paths to dialogs and
    // tools that resolve a relative one from folders of their own.
    std::string pattern =
        (std::filesystem::absolute(std::filesystem::temp_directory_path()) / "quarnrip-test-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so the path is taken from pattern after the call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // A test may have taken away the rights needed to list or delete the contents, so the owner's
    // are put back first. The error_code overloads keep the destructor from throwing on a
    // filesystem error.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(const std::string &name, std::string_view bytes) const
{
    const std::string path = file(name);
    rezwriter::writeFile(path, bytes);
    return path;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> filesUnder(const std::string &path)
{
    std::vector<std::string> found;
    for (const auto &item : std::filesystem::recursive_directory_iterator(path))
        found.push_back(item.path().string());
    // Directory iteration has no set order; sorting makes two listings comparable.
    std::sort(found.begin(), found.end());
    return found;
}

std::string shellQuoted(const std::string &word)
{
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
    // quote added and the word reopened: it's becomes 'it'\''s'. An empty word gives '', still one
    // argument.
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

IndexedPng readIndexedPng(const TempDir &dir, const std::string &png)
{
    IndexedPng read;
    const ToolRun verbose = runTool(dir, "identify -verbose " + shellQuoted(png));
    std::istringstream lines(verbose.out);
    bool inMap = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        const std::string_view text = std::string_view(line).substr(start);
        if (text.starts_with("Type: "))
            read.type = text.substr(6);
        if (inMap) {
            // "  7: (  7,248,  3) #07F803 srgb(7,248,3)"
            unsigned index = 0, red = 0, green = 0, blue = 0;
            std::string cleaned(text);
            std::replace(cleaned.begin(), cleaned.end(), ',', ' ');
            // With the commas made spaces, the sample line yields 7, 7, 248, 3 and is stored as
            // 0x07F803, provided seven colours are stored already. The first line that does not
            // fit ends the map.
            if (std::sscanf(cleaned.c_str(), "%u: ( %u %u %u)", &index, &red, &green, &blue) != 4
                || index != read.colourMap.size()) {
                inMap = false;
                continue;
            }
            read.colourMap.push_back(red << 16 | green << 8 | blue);
        }
        // Tested after the entry parsing, so the heading itself is not taken for an entry that
        // would end the map.
        if (text.starts_with("Colormap:"))
            inMap = true;
    }
    const ToolRun rgb = runTool(dir, "convert " + shellQuoted(png) + " -depth 8 rgb:-");
    for (std::size_t i = 0; i + 2 < rgb.out.size(); i += 3) {
        // Without the unsigned char, a byte of 0x80 or above could be sign-extended and spill into
        // the other channels.
        const std::uint32_t colour = std::uint32_t(static_cast<unsigned char>(rgb.out[i])) << 16
                                     | std::uint32_t(static_cast<unsigned char>(rgb.out[i + 1])) << 8
                                     | static_cast<unsigned char>(rgb.out[i + 2]);
        const auto found = std::find(read.colourMap.begin(), read.colourMap.end(), colour);
        read.indices.push_back(found == read.colourMap.end() ? -1 : static_cast<int>(found - read.colourMap.begin()));
    }
    return read;
}

std::vector<int> indicesOf(std::string_view indices)
{
    std::vector<int> numbers;
    for (const char c : indices)
        numbers.push_back(static_cast<unsigned char>(c));
    return numbers;
}

ToolRun runTool(const TempDir &dir, const std::string &command)
{
    // The command goes in unquoted, so the redirections bind to its last simple command: of a
    // pipeline, just the final stage is captured. If cd fails, the command does not run.
    const std::string line = "cd " + shellQuoted(dir.path()) + " && " + command + " >" + shellQuoted(dir.file(".out"))
                             + " 2>" + shellQuoted(dir.file(".err"));
    const int raw = std::system(line.c_str());
    // system() returns a wait status: an exit with 3 unpacks to 3, and a shell that did not exit
    // normally gives -1. The files are read here, before their removal keeps them out of later
    // listings.
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file(".out")), readFile(dir.file(".err"))};
    std::filesystem::remove(dir.file(".out"));
    std::filesystem::remove(dir.file(".err"));
    return run;
}

void forEachCutAndFlip(const std::string &valid,
                       const std::function<void(const std::string &bytes, const std::string &what)> &check)
{
    // Three bytes give cuts of length 0, 1 and 2. With the flips below, that makes four calls per
    // byte of valid.
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        check(valid.substr(0, cut), "cut at " + std::to_string(cut));
    for (std::size_t at = 0; at < valid.size(); ++at)
        for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
            // A fresh copy per mask keeps the damage to one byte: 0x10 becomes 0x11, 0x90 and
            // 0xEF. The label shows the mask in decimal.
            std::string damaged = valid;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            check(damaged, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
        }
}

DirectoryNode &dirWith(DirectoryTree &tree, DirectoryNode &parent, const std::string &text,
                       std::initializer_list<EntryRecord> entries)
{
    DirectoryNode &node = tree.addChild(parent, text);
    for (const EntryRecord &entry : entries)
        DirectoryTree::addEntry(node, entry);
    return node;
}

EntryRecord makeEntry(std::string_view name, std::string_view tag, std::int32_t position, std::int32_t size,
                      std::int32_t kind)
{
    EntryRecord record;
    record.kind = kind;
    record.position = position;
    record.size = size;
    record.typeTag = tag;
    record.name = name;
    return record;
}

std::shared_ptr<const OpenArchive> archiveOver(const std::string &path, std::shared_ptr<DirectoryTree> tree)
{
    if (!tree)
        tree = std::make_shared<DirectoryTree>(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwErrno(errno, path);
    struct stat st {};
    ::fstat(fd, &st);
    return std::make_shared<const OpenArchive>(fd, ArchiveIdentity::of(st), std::move(tree));
}

Opened openAndDump(const std::string &path)
{
    // Starts as Failed, so an exception from openArchive() needs to set just the message.
    Opened opened{Opened::Failed, {}, {}, nullptr, nullptr};
    try {
        const OpenResult result = openArchive(path);
        switch (result.status) {
        case OpenResult::Status::Opened: opened.outcome = Opened::Complete; break;
        case OpenResult::Status::NotAnArchive:
            opened.outcome = Opened::Refused;
            opened.error = NotRezFileMessage;
            break;
        case OpenResult::Status::Damaged:
            opened.outcome = Opened::Damaged;
            opened.error = result.failureMessage();
            break;
        }
        // Also done for a damaged archive, so that the part of the tree that was read can be
        // dumped below.
        opened.archive = result.archive;
        if (result.archive)
            opened.tree = result.archive->sharedTree();
    } catch (const std::exception &error) {
        opened.error = error.what();
    }
    if (opened.tree)
        opened.dump = treeDump(*opened.tree);
    return opened;
}

} // namespace quarn::test
