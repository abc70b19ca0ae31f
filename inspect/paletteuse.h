#pragma once

#include <atomic>
#include <optional>

namespace quarn {

class PictureRows;

// How many distinct palette indices the pixels of a picture with a palette
// use, read row by row (memory: one row); empty for a picture without one,
// or when `stop` is set meanwhile. Throws what reading the rows throws.
std::optional<int> coloursUsed(PictureRows &rows, const std::atomic<bool> *stop = nullptr);

} // namespace quarn
