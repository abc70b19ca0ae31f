/*
 * Writes the records of rez list in one of three forms, fixed when the object is made. Folders
 * arrive already in that form, through appendFolderText(), while names and tags are converted as
 * each record is written. Lines and NUL-ended records go to the output piece by piece; a JSON
 * object is first built whole in m_record, and end() then writes it. The buffers are reused from
 * record to record, so the caller must call finish() once after the last one.
 */
#include "rez/listing.h"

#include "archive/archivestack.h"
#include "archive/entryrecord.h"
#include "platform/codepage.h"
#include "rez/jsontext.h"
#include "rez/options.h"

#include <algorithm>

namespace rez {

Listing::Listing(const Options &options, const Chosen &chosen)
    : m_form(options.json ? Form::Json : options.nullEnded ? Form::NulEnded : Form::Lines)
    , m_long(options.longList)
{
    // Escaped for lines only. The JSON form escapes when the object is built, and doing it here
    // too would escape twice.
    for (const std::string &name : chosen.names)
        m_archives.push_back(m_form == Form::Lines ? escaped(name) : name);
    // Of several archives, -l tells where each file comes from: each
    // archive's name padded to the longest of the stack, and a space.
    if (m_long && m_archives.size() > 1) {
        std::size_t width = 0;
        for (const std::string &name : m_archives)
            width = std::max(width, name.size());
        for (const std::string &name : m_archives) {
            m_fromColumns.push_back(name);
            // The width is that of the names as printed: a.rez and patch.rez both become 10
            // characters, the longer name's 9 and a space.
            m_fromColumns.back().resize(width + 1, ' ');
        }
    }
}

void Listing::appendFolderText(std::string &folder, std::string_view bytes) const
{
    if (m_form == Form::Lines)
        appendEscapedText(folder, bytes);
    else
        quarn::appendUtf8(folder, bytes);
}

void Listing::file(const quarn::EntryRecord &entry, std::string_view folder)
{
    if (m_form == Form::Json) {
        json(entry, folder);
        end();
        return;
    }
    // The JSON form has returned by now; it carries size, position and tag in each object, with or
    // without -l.
    if (m_long)
        columns(entry);
    if (!m_fromColumns.empty())
        m_out.append(m_fromColumns[entry.archive]);
    m_out.append(folder);
    fileName(entry);
    end();
}

void Listing::notAFile(const quarn::EntryRecord &entry, std::string_view folder)
{
    columns(entry);
    if (!m_fromColumns.empty())
        m_out.append(m_fromColumns[entry.archive]);
    m_out.append(folder);
    text(entry.name.view());
    m_out.append(" (not a file)");
    end();
}

void Listing::shadowed(const quarn::ShadowedEntry &version, std::string_view folder)
{
    m_folder.clear();
    // The folder comes as archive bytes here, unlike in file(). It has a buffer of its own because
    // json() overwrites m_scratch while it reads the folder.
    appendFolderText(m_folder, folder);
    if (m_form == Form::Json) {
        json(version.entry, m_folder);
        m_record.pop_back(); // its '}'
        m_record += ",\"replacedBy\":";
        appendJsonString(m_record, m_archives[version.by]);
        m_record += '}';
        end();
        return;
    }
    // No padded archive column here even for a stack, since the archive's name follows the path.
    if (m_long)
        columns(version.entry);
    m_out.append(m_folder);
    fileName(version.entry);
    m_out.append("\t");
    m_out.append(m_archives[version.entry.archive]);
    m_out.append("\t");
    m_out.append(m_archives[version.by]);
    end();
}

// An archive's text as records hold it; returns the bytes it added.
std::size_t Listing::text(std::string_view bytes)
{
    if (m_form == Form::Lines)
        return m_out.appendText(bytes);
    m_scratch.clear();
    quarn::appendUtf8(m_scratch, bytes);
    m_out.append(m_scratch);
    return m_scratch.size();
}

// A file's name as the rip gives it: its name, '.', its tag up to a NUL.
void Listing::fileName(const quarn::EntryRecord &entry)
{
    text(entry.name.view());
    m_out.append(".");
    text(entry.tagText());
}

// "    size    position TAG  " before a path of a long listing.
void Listing::columns(const quarn::EntryRecord &entry)
{
    m_out.appendNumber(entry.size, 11);
    m_out.append(" ");
    m_out.appendNumber(entry.position, 11);
    m_out.append(" ");
    // Pads short tags so paths line up: DTX gets one space, an empty tag four. The test also keeps
    // substr() in range, which throws for a start beyond the end.
    if (const std::size_t written = text(entry.tagText()); written < 4)
        m_out.append(std::string_view("    ").substr(written));
    m_out.append(" ");
}

// The object of a file, without its newline, in m_record.
void Listing::json(const quarn::EntryRecord &entry, std::string_view folder)
{
    m_scratch.assign(folder);
    quarn::appendUtf8(m_scratch, entry.name.view());
    m_scratch += '.';
    quarn::appendUtf8(m_scratch, entry.tagText());
    m_record = "{\"path\":";
    appendJsonString(m_record, m_scratch);
    m_record += ",\"size\":" + std::to_string(entry.size) + ",\"position\":" + std::to_string(entry.position);
    m_record += ",\"tag\":";
    // The path is already copied into m_record, so the buffer is free for the tag.
    m_scratch.clear();
    quarn::appendUtf8(m_scratch, entry.tagText());
    appendJsonString(m_record, m_scratch);
    m_record += ",\"archive\":";
    appendJsonString(m_record, m_archives[entry.archive]);
    m_record += '}';
}

void Listing::end()
{
    switch (m_form) {
    case Form::Lines: m_out.endLine(); break;
    // The explicit length takes in the literal's terminating NUL; without it the view would be
    // empty and nothing would end the record.
    case Form::NulEnded: m_out.write(std::string_view("", 1)); break;
    case Form::Json:
        m_out.write(m_record);
        m_out.endLine();
        break;
    }
}

} // namespace rez
