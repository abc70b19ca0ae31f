/*
 * Finds the edits that turn one list of lines into another and numbers them in both texts.
 * diffLines() gives equal lines equal numbers, strips the common head and tail, and lets walk()
 * search only what lies between. walk() goes forward to the end of both lists, then back along its
 * trace to collect the edits. diffLines() then orders each run of changes and counts the line
 * numbers. The line views point into the caller's text, which must outlive them.
 */
#include "compare/linediff.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace quarn {

namespace {

using Kinds = std::vector<LineEdit::Kind>;

// The edits between a[0..n) and b[0..m), lines as numbers (equal lines,
// equal numbers), appended to `kinds` in order; false past `maxEdits`. The
// walk keeps, for each count d of edits, how far each diagonal reached
// before it, to walk back along.
bool walk(const std::uint32_t *a, int n, const std::uint32_t *b, int m, std::size_t maxEdits,
          const std::atomic<bool> *stop, Kinds &kinds)
{
    // n + m edits are enough for any two lists (remove every old line, add every new one), so
    // short texts need no room for maxEdits.
    const int most = static_cast<int>(std::min<std::size_t>(maxEdits, static_cast<std::size_t>(n + m)));
    // The three spare slots let diagonals -1 and 1 exist even when most is 0. Step 0 reads v[mid +
    // 1], and the zero there starts the walk at x = 0.
    std::vector<int> v(2 * static_cast<std::size_t>(most) + 3, 0);
    const int mid = most + 1; // v[mid + k]: the furthest x on diagonal k
    std::vector<int> trace;   // for each d, v[-d .. d] before step d
    int last = -1;
    for (int d = 0; d <= most && last < 0; ++d) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        // Step d stores 2d + 1 numbers, so the steps before it take d * d: step 2 begins at 4 and
        // its diagonal 0 is at 6.
        trace.insert(trace.end(), v.begin() + (mid - d), v.begin() + (mid + d + 1));
        for (int k = -d; k <= d; k += 2) {
            // Coming from diagonal k + 1 keeps x and adds a line of b; coming from k - 1 moves x
            // on and removes a line of a. The further of the two wins, a tie goes to the removal,
            // and the outermost diagonals have one neighbour to come from.
            int x = k == -d || (k != d && v[mid + k - 1] < v[mid + k + 1]) ? v[mid + k + 1] : v[mid + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[mid + k] = x;
            if (x >= n && y >= m) {
                last = d;
                break;
            }
        }
    }
    if (last < 0)
        return false;

    // The way back starts at the end of both lists, so the edits come out last first and are
    // reversed when appended.
    Kinds backwards;
    int x = n;
    int y = m;
    for (int d = last; d >= 0; --d) {
        const int *before = trace.data() + static_cast<std::size_t>(d) * static_cast<std::size_t>(d) + d; // v[0] of step d
        const int k = x - y;
        int previousX = 0;
        int previousY = 0;
        if (d > 0) {
            // This must be the same choice as in the forward walk, ties included, or the way back
            // would leave the path that was found.
            const int previousK = k == -d || (k != d && before[k - 1] < before[k + 1]) ? k + 1 : k - 1;
            previousX = before[previousK];
            previousY = previousX - previousK;
        }
        // Equal lines were passed after the step's edit, so going back they come first. At d = 0
        // the previous point is (0, 0) and only equal lines are left.
        while (x > previousX && y > previousY) {
            backwards.push_back(LineEdit::Same);
            --x;
            --y;
        }
        if (d > 0)
            backwards.push_back(x == previousX ? LineEdit::Added : LineEdit::Removed);
        x = previousX;
        y = previousY;
    }
    kinds.insert(kinds.end(), backwards.rbegin(), backwards.rend());
    return true;
}

} // namespace

std::optional<std::vector<LineEdit>> diffLines(const std::vector<std::string_view> &before,
                                               const std::vector<std::string_view> &after,
                                               const std::atomic<bool> *stop, std::size_t maxLines,
                                               std::size_t maxEdits)
{
    if (before.size() > maxLines || after.size() > maxLines)
        return std::nullopt;
    // Lines as numbers, so that the walk compares each pair at once.
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    auto numbered = [&numbers](const std::vector<std::string_view> &lines) {
        std::vector<std::uint32_t> out;
        out.reserve(lines.size());
        // emplace() keeps the number of a line already known: "a", "b", "a" become 0, 1, 0. Both
        // texts share the map, so numbers compare across them.
        for (const std::string_view line : lines)
            out.push_back(numbers.emplace(line, static_cast<std::uint32_t>(numbers.size())).first->second);
        return out;
    };
    const std::vector<std::uint32_t> a = numbered(before);
    const std::vector<std::uint32_t> b = numbered(after);

    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    // Measuring against what the head left keeps the two from overlapping: for "a" against "a",
    // "a" the head takes one line and the tail none.
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;

    Kinds kinds(head, LineEdit::Same);
    if (!walk(a.data() + head, static_cast<int>(a.size() - head - tail), b.data() + head,
              static_cast<int>(b.size() - head - tail), maxEdits, stop, kinds))
        return std::nullopt;
    kinds.insert(kinds.end(), tail, LineEdit::Same);

    // Each run of changes reads as the old lines, then the new ones.
    for (auto run = kinds.begin(); run != kinds.end();) {
        const auto end = std::find(run, kinds.end(), LineEdit::Same);
        std::stable_partition(run, end, [](LineEdit::Kind kind) { return kind == LineEdit::Removed; });
        // A run that starts on an equal line is empty, and this steps over that line.
        run = end == kinds.end() ? end : end + 1;
    }
    std::vector<LineEdit> edits;
    edits.reserve(kinds.size());
    std::uint32_t oldLine = 0;
    std::uint32_t newLine = 0;
    // Each edit carries the counts before it. Old "a", "b" against new "a", "c" gives Same (0, 0),
    // Removed (1, 1), Added (2, 1).
    for (const LineEdit::Kind kind : kinds) {
        edits.push_back({kind, oldLine, newLine});
        oldLine += kind != LineEdit::Added ? 1 : 0;
        newLine += kind != LineEdit::Removed ? 1 : 0;
    }
    return edits;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        // Without a further '\n', end is npos and substr() takes all the rest, so n line breaks
        // give n + 1 lines.
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        text = text.substr(end + 1);
    }
}

} // namespace quarn
