#pragma once

// How rez list writes its records: lines with every name escaped, for
// people and for scripts that read lines; records ended by a NUL with names
// as they are (UTF-8), for xargs -0; or JSON Lines. A record is a file's
// path, after columns with -l, or before the archives of --shadowed.

#include "rez/shell.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarn {
struct EntryRecord;
struct ShadowedEntry;
}

namespace rez {

struct Options;

class Listing {
public:
    enum class Form { Lines, NulEnded, Json };

    // The form and the columns the options ask for, of the archives chosen.
    Listing(const Options &options, const Chosen &chosen);

    // Adds a directory's text to `folder` as records hold it: escaped in
    // lines, in UTF-8 as it is otherwise.
    void appendFolderText(std::string &folder, std::string_view bytes) const;

    // A file that the rip writes, in `folder` (as appendFolderText() makes it).
    void file(const quarn::EntryRecord &entry, std::string_view folder);
    // An entry that is not a file, for -l: it has no file name to rip to,
    // so its own name stands.
    void notAFile(const quarn::EntryRecord &entry, std::string_view folder);
    // A version that a later archive replaces, in `folder` as the stack
    // keeps it (the archive's bytes).
    void shadowed(const quarn::ShadowedEntry &version, std::string_view folder);

    // What Output::finish() says.
    int finish() { return m_out.finish(); }

private:
    std::size_t text(std::string_view bytes);
    void fileName(const quarn::EntryRecord &entry);
    void columns(const quarn::EntryRecord &entry);
    void json(const quarn::EntryRecord &entry, std::string_view folder);
    void end();

    Form m_form;
    bool m_long;
    std::vector<std::string> m_archives;    // each archive's name as given, as records hold it
    std::vector<std::string> m_fromColumns; // the same padded, for -l of a stack
    std::string m_folder;
    std::string m_scratch;
    std::string m_record; // a JSON object
    Output m_out;
};

} // namespace rez
