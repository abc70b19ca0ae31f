#pragma once

#include "archive/entryrecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The steps of a path as archives in load order compare them: a directory's
// text, or a file's name, '.' and type tag up to a NUL (as `rez list` prints
// it), each byte folded as foldedCase() pairs letters. Two steps are the
// same when their keys are.
namespace quarn::pathkey {

// foldedCase() of every byte, looked up once per byte of a key.
const std::array<std::uint8_t, 256> &foldTable();

// The key of a directory's text, or of a file entry, added to `key`.
void appendFolderKey(std::string &key, std::string_view text);
void appendFileKey(std::string &key, const EntryRecord &entry);
// The same into `key`, replacing what it held.
inline void folderKey(std::string &key, std::string_view text)
{
    key.clear();
    appendFolderKey(key, text);
}
inline void fileKey(std::string &key, const EntryRecord &entry)
{
    key.clear();
    appendFileKey(key, entry);
}
// Whether `key` is the key of the directory text, or of the file entry,
// without making it.
bool isFolderKey(std::string_view key, std::string_view text);
bool isFileKey(std::string_view key, const EntryRecord &entry);

// The one hash of keys: every index of steps by hash uses it.
inline std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
// folderKey() or fileKey() into `key`, and its hash.
inline std::size_t folderHash(std::string &key, std::string_view text)
{
    folderKey(key, text);
    return hashOf(key);
}
inline std::size_t fileHash(std::string &key, const EntryRecord &entry)
{
    fileKey(key, entry);
    return hashOf(key);
}

// A key's length with its first and last byte, folded, as one bit of 256:
// what tells most entries of a directory from its few steps without
// folding and hashing them. An empty key has neither byte.
constexpr unsigned Signatures = 256;
inline unsigned signatureOf(std::size_t length, std::uint8_t first, std::uint8_t last)
{
    return (static_cast<unsigned>(length) * 37u + first * 7u + last) & (Signatures - 1);
}

inline unsigned signatureOf(std::string_view key)
{
    return key.empty() ? signatureOf(0, 0, 0)
                       : signatureOf(key.size(), static_cast<std::uint8_t>(key.front()),
                                     static_cast<std::uint8_t>(key.back()));
}

// The same as signatureOf() of the entry's fileKey(), without making the key.
inline unsigned fileSignatureOf(const EntryRecord &entry)
{
    const auto &fold = foldTable();
    const std::string_view name = entry.name.view();
    const std::string_view tag = entry.tagText();
    const std::uint8_t first = name.empty() ? '.' : fold[static_cast<std::uint8_t>(name.front())];
    const std::uint8_t last = tag.empty() ? '.' : fold[static_cast<std::uint8_t>(tag.back())];
    return signatureOf(name.size() + 1 + tag.size(), first, last);
}

} // namespace quarn::pathkey
