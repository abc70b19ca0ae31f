#include "preview/picturescaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarn {

namespace {

// How the old pixels of one axis fall onto the new ones: old pixel i covers
// [i, i + 1) and new pixel j covers [j * scale, (j + 1) * scale), both in old
// pixels; an old pixel lies on at most two new ones when shrinking.
struct Span {
    int first;         // the new pixel where the old one starts
    double firstShare; // the part of it that lies there; the rest lies on first + 1
};

std::vector<Span> spansOf(int oldSize, int newSize)
{
    const double scale = double(oldSize) / newSize;
    std::vector<Span> spans(static_cast<std::size_t>(oldSize));
    for (int i = 0; i < oldSize; ++i) {
        const int first = std::min(int(i / scale), newSize - 1);
        const double boundary = (first + 1) * scale;
        spans[static_cast<std::size_t>(i)] = {first, std::min(1.0, std::max(0.0, boundary - i))};
    }
    return spans;
}

} // namespace

RgbImage scaledToFit(PictureRows &rows, int size)
{
    const int width = rows.width();
    const int height = rows.height();
    if (width <= size && height <= size)
        return readWhole(rows);

    const double factor = std::min(double(size) / width, double(size) / height);
    RgbImage scaled;
    scaled.width = std::clamp(int(std::lround(width * factor)), 1, size);
    scaled.height = std::clamp(int(std::lround(height * factor)), 1, size);
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 3);
    const std::vector<Span> columns = spansOf(width, scaled.width);
    const std::vector<Span> lines = spansOf(height, scaled.height);
    const double area = (double(width) / scaled.width) * (double(height) / scaled.height);

    // Sums of the new row in hand and of the one after it, which an old row
    // on the boundary shares.
    const std::size_t newStride = static_cast<std::size_t>(scaled.width) * 3;
    std::vector<double> sums(newStride * 2, 0.0);
    std::vector<double> rowSums(newStride + 3, 0.0);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    int inHand = 0;
    auto emit = [&] {
        std::uint8_t *out = scaled.pixels.data() + newStride * static_cast<std::size_t>(inHand);
        for (std::size_t k = 0; k < newStride; ++k)
            out[k] = static_cast<std::uint8_t>(std::clamp(std::lround(sums[k] / area), 0L, 255L));
        std::copy(sums.begin() + static_cast<std::ptrdiff_t>(newStride), sums.end(), sums.begin());
        std::fill(sums.begin() + static_cast<std::ptrdiff_t>(newStride), sums.end(), 0.0);
        ++inHand;
    };
    for (int y = 0; y < height; ++y) {
        rows.readRow(row.data());
        std::fill(rowSums.begin(), rowSums.end(), 0.0);
        for (int x = 0; x < width; ++x) {
            const Span &span = columns[static_cast<std::size_t>(x)];
            const std::uint8_t *pixel = row.data() + 3 * static_cast<std::size_t>(x);
            double *at = rowSums.data() + 3 * static_cast<std::size_t>(span.first);
            for (int c = 0; c < 3; ++c) {
                at[c] += pixel[c] * span.firstShare;
                at[c + 3] += pixel[c] * (1.0 - span.firstShare);
            }
        }
        const Span &line = lines[static_cast<std::size_t>(y)];
        while (inHand < line.first)
            emit();
        for (std::size_t k = 0; k < newStride; ++k) {
            sums[k] += rowSums[k] * line.firstShare;
            sums[newStride + k] += rowSums[k] * (1.0 - line.firstShare);
        }
    }
    while (inHand < scaled.height)
        emit();
    return scaled;
}

} // namespace quarn
