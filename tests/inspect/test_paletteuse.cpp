// The colours a texture's pixels use, counted from its rows.

#include "inspect/paletteuse.h"
#include "preview/texturereader.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <array>

namespace quarn {
namespace {

TEST(ColoursUsed, DistinctIndicesOfEveryRow)
{
    test::TempDir dir;
    const std::array<std::uint32_t, 256> palette{};
    // Six indices fill three columns and two rows. The third case gives 2 only if the last column
    // of the last row is read too.
    const std::pair<std::string, int> cases[] = {
        {std::string("\x01\x01\x01\x01\x01\x01", 6), 1},
        {std::string("\x00\x01\x02\x00\x01\xFF", 6), 4},
        {std::string("\x05\x05\x05\x05\x05\x09", 6), 2}, // the last pixel alone
    };
    for (const auto &[indices, count] : cases) {
        const std::string path = dir.write("t.dtx", rezwriter::makeDtx(3, 2, palette, indices));
        TextureReader rows = TextureReader::fromFile(path);
        EXPECT_EQ(coloursUsed(rows), count);
    }
}

TEST(ColoursUsed, StopsWhenAsked)
{
    test::TempDir dir;
    TextureReader rows = TextureReader::fromFile(dir.write("t.dtx", rezwriter::makeDtx(2, 2, {}, "abcd")));
    // Set before the count starts, so no number comes back although the four pixels use four
    // indices: a stopped count is not a partial one.
    std::atomic<bool> stop = true;
    EXPECT_EQ(coloursUsed(rows, &stop), std::nullopt);
}

} // namespace
} // namespace quarn
