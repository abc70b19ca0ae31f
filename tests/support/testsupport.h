#pragma once

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "tools/rezwriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarn::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    // Writes `bytes` to a file of this folder and returns its path.
    std::string write(const std::string &name, std::string_view bytes) const;

private:
    std::string m_path;
};

std::string readFile(const std::string &path);

// Remembers what the reader would have shown the user.
class RecordingSink : public MessageSink {
public:
    void showError(const std::string &text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// The result of one open, and the tree it left, as rezdump prints it.
struct OpenResult {
    enum Outcome { Opened, Refused, Failed } outcome;
    std::string error; // the message of the failure, or of the refusal
    std::string dump;  // the tree in rezdump's format
};

// A record with the fields the tests care about; the rest stay zero.
EntryRecord makeEntry(std::string_view name, std::string_view tag, std::int32_t position = 0, std::int32_t size = 0,
                      std::int32_t kind = 0);

std::string dumpTree(const DirectoryTree &tree);
OpenResult openAndDump(const std::string &path, DirectoryTree &tree, std::string &archivePath);
OpenResult openAndDump(const std::string &path);

} // namespace quarn::test
