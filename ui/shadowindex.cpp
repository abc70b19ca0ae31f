#include "ui/shadowindex.h"

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "platform/codepage.h"

#include <algorithm>
#include <string_view>

namespace quarn {

namespace {

std::string folded(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(foldedCase(static_cast<std::uint8_t>(c)));
    return text;
}

} // namespace

ShadowIndex::ShadowIndex(const ArchiveStack &archives)
{
    for (const ShadowedEntry &version : archives.shadowed()) {
        std::vector<std::uint8_t> &in = m_replaced[fileKey(folded(archives.shadowedFolder(version)), version.entry)];
        if (std::find(in.begin(), in.end(), version.entry.archive) == in.end())
            in.push_back(version.entry.archive);
    }
    for (auto &[key, in] : m_replaced)
        std::sort(in.begin(), in.end());
}

std::string ShadowIndex::folderKey(const DirectoryNode &node)
{
    std::string key;
    for (const DirectoryNode *up = &node; up && !up->isRoot(); up = up->parent())
        key.insert(0, up->text() + "/");
    return folded(std::move(key));
}

const std::vector<std::uint8_t> *ShadowIndex::replaced(const std::string &folderKey, const EntryRecord &entry) const
{
    if (m_replaced.empty())
        return nullptr;
    const auto found = m_replaced.find(fileKey(folderKey, entry));
    return found == m_replaced.end() ? nullptr : &found->second;
}

std::string ShadowIndex::fileKey(std::string folderKey, const EntryRecord &entry)
{
    std::string_view tag = entry.typeTag.view();
    std::string name;
    name.append(entry.name.view()).append(".").append(tag.substr(0, tag.find('\0')));
    return folderKey + folded(std::move(name));
}

} // namespace quarn
