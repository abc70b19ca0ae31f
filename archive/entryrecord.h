#pragma once

#include "archive/rezformat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class DirectoryTree;

// A byte string of fixed capacity that holds its own length, so a NUL byte is
// an ordinary byte of the text. A longer value is cut to the capacity.
template <std::size_t Capacity>
class FixedText {
    static_assert(Capacity < 256);

public:
    FixedText() = default;
    // Texts convert freely; whatever is too long is cut.
    FixedText(std::string_view bytes) { assign(bytes); }              // NOLINT
    FixedText(const std::string &bytes) { assign(bytes); }            // NOLINT
    FixedText(const char *bytes) { assign(std::string_view(bytes)); } // NOLINT

    void assign(std::string_view bytes)
    {
        m_length = static_cast<std::uint8_t>(std::min(bytes.size(), Capacity));
        std::copy_n(bytes.data(), m_length, m_bytes.data());
    }
    std::string_view view() const { return {m_bytes.data(), m_length}; }
    std::size_t size() const { return m_length; }
    bool empty() const { return m_length == 0; }

    friend bool operator==(const FixedText &a, const FixedText &b) { return a.view() == b.view(); }

private:
    std::array<char, Capacity> m_bytes{};
    std::uint8_t m_length = 0;
};

// One archive entry that is not a directory: a file entry (kind 0) or an
// unrecognised entry (any kind other than 0 and 1). A plain value; whoever
// needs one outside the tree takes a copy.
struct EntryRecord {
    std::int32_t kind = 0;
    std::int32_t position = 0;
    std::int32_t size = 0;
    FixedText<rez::TypeTagCapacity> typeTag;
    FixedText<rez::NameCapacity> name;
    // Which archive of a stack the entry was read from, counted in load
    // order from 0; 0 for an archive alone. It lies in what would be the
    // record's padding, so a stack costs no memory per entry.
    std::uint8_t archive = 0;

    bool isFile() const { return kind == rez::FileKind; }
    // The type tag as far as a NUL in it: what a file's name and path keep.
    std::string_view tagText() const
    {
        const std::string_view tag = typeTag.view();
        return tag.substr(0, std::min(tag.size(), tag.find('\0')));
    }
    friend bool operator==(const EntryRecord &, const EntryRecord &) = default;
};

// The failure of an entry-list lookup by a position outside the list.
class ListIndexError : public std::out_of_range {
public:
    explicit ListIndexError(int index);
};

// The entries directly inside one directory, in archive order. The order is
// what ties a row of the file list to its record, so nothing reorders it.
class EntryList {
public:
    EntryList() = default;
    explicit EntryList(std::vector<EntryRecord> records)
        : m_records(std::move(records))
    {
    }

    void append(const EntryRecord &record) { m_records.push_back(record); }
    int count() const { return static_cast<int>(m_records.size()); }
    bool empty() const { return m_records.empty(); }
    // Throws ListIndexError outside 0 .. count() - 1.
    const EntryRecord &at(int index) const;

    const EntryRecord &operator[](int index) const { return m_records[static_cast<std::size_t>(index)]; }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    friend class DirectoryTree; // the one that may change a list, see DirectoryTree::changeEntries()
    std::vector<EntryRecord> m_records;
};

} // namespace quarn
