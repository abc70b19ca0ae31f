/*
 * Builds folded keys through one shared table, and tests a key against a text or an entry by
 * folding as it compares, with no key built. The two sides must agree on the form of a key, or a
 * lookup by hash and a direct test would give different answers.
 */
#include "archive/pathkey.h"

#include "platform/codepage.h"

namespace quarn::pathkey {

const std::array<std::uint8_t, 256> &foldTable()
{
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> folded{};
        for (int b = 0; b < 256; ++b)
            folded[static_cast<std::size_t>(b)] = foldedCase(static_cast<std::uint8_t>(b));
        return folded;
    }();
    return table;
}

// Bytes already in `key` stay in front, so many keys can be packed into one string. `text` must
// not view `key` itself, as the resize may move its buffer.
void appendFolderKey(std::string &key, std::string_view text)
{
    const auto &fold = foldTable();
    const std::size_t start = key.size();
    key.resize(start + text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        key[start + i] = static_cast<char>(fold[static_cast<std::uint8_t>(text[i])]);
}

void appendFileKey(std::string &key, const EntryRecord &entry)
{
    const std::string_view tag = entry.tagText();
    appendFolderKey(key, entry.name.view());
    key += '.';
    appendFolderKey(key, tag);
}

namespace {

// Whether `key` begins with the key of `text`.
bool startsFolded(std::string_view key, std::string_view text)
{
    if (key.size() < text.size())
        return false;
    const auto &fold = foldTable();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<char>(fold[static_cast<std::uint8_t>(text[i])]) != key[i])
            return false;
    return true;
}

} // namespace

bool isFolderKey(std::string_view key, std::string_view text)
{
    return key.size() == text.size() && startsFolded(key, text);
}

bool isFileKey(std::string_view key, const EntryRecord &entry)
{
    const std::string_view name = entry.name.view();
    const std::string_view tag = entry.tagText();
    // Name "AB" with tag "DTX" needs a key of 2 + 1 + 3 = 6 bytes, '.' at index 2 and the tag from
    // index 3. Testing the length first keeps that index and the substr in range.
    return key.size() == name.size() + 1 + tag.size() && startsFolded(key, name) && key[name.size()] == '.'
           && startsFolded(key.substr(name.size() + 1), tag);
}

} // namespace quarn::pathkey
