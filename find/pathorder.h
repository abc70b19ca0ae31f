#pragma once

#include "archive/entryrecord.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace quarn {

// How the Find window orders paths: letters with case folded as
// foldedCase() pairs them, then byte by byte, in the archive's own bytes.

// A tag as far as a NUL in it: what the file name keeps of it.
inline std::string_view tagOf(const EntryRecord &entry)
{
    return entry.tagText();
}

// A number that sorts as the tag does: its first four bytes, folded, high
// first.
inline std::int64_t typeKey(const EntryRecord &entry)
{
    const std::string_view tag = tagOf(entry);
    std::int64_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | (i < tag.size() ? foldedCase(static_cast<std::uint8_t>(tag[i])) : 0);
    return value;
}

// A file's name as its path ends, "name.tag", read in place.
struct FileName {
    std::string_view name;
    std::string_view tag;

    explicit FileName(const EntryRecord &entry)
        : name(entry.name.view())
        , tag(tagOf(entry))
    {
    }
    std::size_t size() const { return name.size() + 1 + tag.size(); }
    std::uint8_t operator[](std::size_t i) const
    {
        const char c = i < name.size() ? name[i] : i == name.size() ? '.' : tag[i - name.size() - 1];
        return static_cast<std::uint8_t>(c);
    }
};

// A directory's text as its folder stands in a path, with its '/'.
struct FolderName {
    std::string_view text;

    std::size_t size() const { return text.size() + 1; }
    std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(i < text.size() ? text[i] : '/'); }
};

// Bytes as they are: a whole folder path, "textures/walls/".
struct PathBytes {
    std::string_view text;

    std::size_t size() const { return text.size(); }
    std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(text[i]); }
};

// Compares two texts letter by letter with case folded, then byte by byte.
template <typename Text>
int compareFolded(const Text &a, const Text &b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::uint8_t x = foldedCase(a[i]);
        const std::uint8_t y = foldedCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

} // namespace quarn
