/*
 * Picks how to compare two versions of a file from their first bytes and sizes, and runs that
 * comparison. compareVersions() tries pictures or texts when both sides qualify; a helper that
 * succeeds sets `kind`, and one that gives up leaves it at Bytes and returns the reason for the
 * note. Whatever is not settled that way goes on to the byte comparison, which also serves sounds.
 * A set `stop` ends the text and byte comparisons without a result.
 */
#include "compare/versioncomparison.h"

#include "inspect/entrybytes.h"
#include "inspect/inspectview.h"
#include "preview/texturereader.h"

#include <algorithm>

namespace quarn {

namespace {

std::string headOf(EntryBytes &bytes, std::size_t most)
{
    // The buffer is cut to the entry's size, so a file shorter than `most` is read whole and no
    // read goes past its end.
    std::string head(static_cast<std::size_t>(std::min<std::int64_t>(bytes.size(), static_cast<std::int64_t>(most))), '\0');
    bytes.read(0, head.data(), head.size());
    return head;
}

// Both as pictures, or why not.
std::optional<std::string> comparePictures(const OpenArchive &beforeArchive, const EntryRecord &before,
                                           const OpenArchive &afterArchive, const EntryRecord &after,
                                           VersionComparison &comparison)
{
    try {
        TextureReader beforeRows = TextureReader::fromArchive(beforeArchive, before);
        TextureReader afterRows = TextureReader::fromArchive(afterArchive, after);
        // Both sizes are checked before either picture is decoded, so an oversized one costs no
        // pixel memory. Exactly 4096 by 4096 still passes.
        for (const TextureReader *rows : {&beforeRows, &afterRows})
            if (static_cast<std::int64_t>(rows->width()) * rows->height() > CompareMaxPixels)
                return "The pictures are too large to compare pixel by pixel: their bytes are compared.";
        comparison.beforePicture = readWhole(beforeRows);
        comparison.afterPicture = readWhole(afterRows);
        comparison.pictures =
            diffPictures(comparison.beforePicture, comparison.afterPicture, beforeRows.palette(), afterRows.palette());
    } catch (const TextureError &error) {
        return std::string(error.what()) + " Their bytes are compared.";
    }
    // Set only once everything has succeeded, so that after an error the kind is still Bytes, as
    // the fallback expects.
    comparison.kind = VersionComparison::Kind::Pictures;
    return std::nullopt;
}

// Both as texts, or why not.
std::optional<std::string> compareTexts(EntryBytes &before, EntryBytes &after, VersionComparison &comparison,
                                        const std::atomic<bool> *stop)
{
    // The texts are stored in the result before they are split, because the lines are views into
    // their utf8 and must not outlive it.
    comparison.beforeText = decodeForShowing(headOf(before, TextViewBytes));
    comparison.afterText = decodeForShowing(headOf(after, TextViewBytes));
    const auto beforeLines = splitLines(comparison.beforeText.utf8);
    const auto afterLines = splitLines(comparison.afterText.utf8);
    std::optional<std::vector<LineEdit>> edits = diffLines(beforeLines, afterLines, stop);
    // diffLines() is empty both past its bounds and when stopped. The reason given here fits the
    // first case; the caller checks `stop` before it uses it.
    if (!edits) {
        comparison.beforeText = {};
        comparison.afterText = {};
        return "The texts differ in too many lines to compare line by line: their bytes are compared.";
    }
    comparison.lines = std::move(*edits);
    comparison.kind = VersionComparison::Kind::Texts;
    if (comparison.beforeText.cut || comparison.afterText.cut)
        return "Only the first lines are compared.";
    // An empty reason means that the whole texts were compared. The caller tells success by
    // `kind`, since a reason also comes with a comparison of cut texts.
    return std::string();
}

} // namespace

std::optional<VersionComparison> compareVersions(const ArchivePtr &beforeArchive, const EntryRecord &before,
                                                 const ArchivePtr &afterArchive, const EntryRecord &after,
                                                 const std::atomic<bool> *stop)
{
    EntryBytes beforeBytes(beforeArchive, before);
    EntryBytes afterBytes(afterArchive, after);
    const std::string beforeHead = headOf(beforeBytes, InspectHeadBytes);
    const std::string afterHead = headOf(afterBytes, InspectHeadBytes);
    const InspectView beforeView = chooseView(beforeHead, beforeBytes.size());
    const InspectView afterView = chooseView(afterHead, afterBytes.size());

    VersionComparison comparison;
    // Both sides must be DTX: a texture against anything else is compared by its bytes.
    if (headerIsDtx(beforeHead, beforeBytes.size()) && headerIsDtx(afterHead, afterBytes.size())) {
        if (const auto why = comparePictures(*beforeArchive, before, *afterArchive, after, comparison))
            comparison.note = *why;
        else
            return comparison;
    } else if (beforeView == InspectView::Text && afterView == InspectView::Text) {
        const auto why = compareTexts(beforeBytes, afterBytes, comparison, stop);
        // Checked before the note is taken, so that a stopped diff is not reported as one with too
        // many lines.
        if (stop && stop->load())
            return std::nullopt;
        if (why)
            comparison.note = *why;
        // With any other kind the line diff gave up, and the bytes are compared below with the
        // note kept.
        if (comparison.kind == VersionComparison::Kind::Texts)
            return comparison;
    }
    std::optional<ByteDiff> bytes = diffBytes(beforeBytes, afterBytes, CompareMaxRanges, stop);
    if (!bytes)
        return std::nullopt;
    comparison.bytes = std::move(*bytes);
    // Sounds get the same byte ranges as other files; only the kind differs, and both sides must
    // be sounds.
    const bool sounds = beforeView == InspectView::Sound && afterView == InspectView::Sound;
    comparison.kind = sounds ? VersionComparison::Kind::Sounds : VersionComparison::Kind::Bytes;
    return comparison;
}

} // namespace quarn
