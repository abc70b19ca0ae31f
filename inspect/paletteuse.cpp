/*
 * Counts distinct indices by setting one bit for each value met, then counting the bits.
 */
#include "inspect/paletteuse.h"

#include "preview/texturereader.h"

#include <bitset>
#include <cstdint>
#include <vector>

namespace quarn {

std::optional<int> coloursUsed(PictureRows &rows, const std::atomic<bool> *stop)
{
    if (!rows.palette())
        return std::nullopt;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.width()));
    // One bit for every value a uint8_t can hold, so set() cannot go out of range.
    std::bitset<256> used;
    for (int y = 0; y < rows.height(); ++y) {
        if (stop && stop->load())
            return std::nullopt;
        rows.readIndexRow(row.data());
        for (const std::uint8_t index : row)
            used.set(index);
        if (used.all())
            break; // no row can add to it
    }
    return static_cast<int>(used.count());
}

} // namespace quarn
