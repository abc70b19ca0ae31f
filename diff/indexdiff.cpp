/*
 * Turns two file indexes into one diff whose rows are told by file numbers. planOf() makes a plan
 * of each index and a table from plan item to file number; the private constructor moves the plans
 * into an ArchiveDiff and keeps the tables. row() then leads an entry of the diff back through
 * them, so a table must stay in step with its plan's items.
 */
#include "diff/indexdiff.h"

#include "find/fileindex.h"

namespace quarn {

IndexDiff::IndexDiff(std::shared_ptr<const FileIndex> oldIndex, std::string oldName,
                     std::shared_ptr<const FileIndex> newIndex, std::string newName)
    : IndexDiff(planOf(*oldIndex), std::move(oldName), planOf(*newIndex), std::move(newName))
{
}

IndexDiff::IndexDiff(Planned oldPlan, std::string oldName, Planned newPlan, std::string newName)
    : m_oldNumbers(std::move(oldPlan.numbers))
    , m_newNumbers(std::move(newPlan.numbers))
    , m_diff(std::make_unique<ArchiveDiff>(std::move(oldPlan.plan), std::move(oldName), std::move(newPlan.plan),
                                           std::move(newName)))
{
}

IndexDiff::Planned IndexDiff::planOf(const FileIndex &index)
{
    std::vector<EntryRef> files;
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t number = 0; number < index.entryCount(); ++number) {
        const EntryRef file = index.at(number);
        if (file.entry().isFile()) {
            files.push_back(file);
            numbers.push_back(number);
        }
    }
    BulkPlan plan(files);
    // The plan has an item for each file in the order given, but none for
    // one in a directory that cannot be a folder: the items are found among
    // the files in turn.
    std::vector<std::uint32_t> byItem;
    byItem.reserve(plan.items().size());
    std::size_t next = 0;
    // Both lists keep the index's order, so one forward pass is enough. With files numbered 0, 2
    // and 5, where the plan leaves out 2, the second item passes over 2 and byItem becomes {0, 5}.
    for (const BulkPlan::Item &item : plan.items()) {
        while (next < files.size() && !(files[next].entry() == item.entry))
            ++next;
        // A matched file is used up, so two equal entries get different numbers.
        byItem.push_back(next < files.size() ? numbers[next++] : NoFile);
    }
    return {std::move(plan), std::move(byItem)};
}

IndexDiff::Row IndexDiff::row(std::size_t index) const
{
    const ArchiveDiff::Entry &entry = m_diff->entries()[index];
    // NoItem is tested first because it is no place in the tables.
    return {entry.oldItem == ArchiveDiff::NoItem ? NoFile : m_oldNumbers[entry.oldItem],
            entry.newItem == ArchiveDiff::NoItem ? NoFile : m_newNumbers[entry.newItem], entry.change};
}

} // namespace quarn
