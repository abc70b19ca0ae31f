#include "archive/directorytree.h"
#include "archive/pathsteps.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;

namespace {

// Each step as "KEY" and what it asks: f (a file), d (a directory), s
// (several directories), in the order of their keys.
std::vector<std::string> linesOf(const PathSteps &steps)
{
    std::vector<std::string> lines;
    for (const PathStep &step : steps)
        lines.push_back(std::string(steps.keyOf(step)) + " " + (step.file ? "f" : "") + (step.folder ? "d" : "")
                        + (step.folders ? "s" : ""));
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST(PathStepsTest, OneStepPerKeyAsksWhatAllOfItsOwnAsk)
{
    DirectoryTree later("mod.rez");
    DirectoryNode &one = dirWith(later, later.root(), "d", {makeEntry("a", "T"), makeEntry("B", "t")});
    later.addChild(one, "a.t");
    later.addChild(one, "x");
    DirectoryNode &two = dirWith(later, later.root(), "D", {makeEntry("A", "t"), makeEntry("odd", "", 0, 0, 7)});
    later.addChild(two, "X");
    later.addChild(two, "y");

    PathSteps steps;
    steps.collect({&one, &two});
    // Entries that are not files ask nothing.
    EXPECT_EQ(linesOf(steps), (std::vector<std::string>{"a.t fd", "b.t f", "x ds", "y d"}));
    EXPECT_TRUE(steps.anyFile());
    for (const PathStep &step : steps) {
        EXPECT_EQ(step.place, -1);
        EXPECT_EQ(step.into, nullptr);
        EXPECT_EQ(step.group, NoGroup);
        EXPECT_EQ(step.hash, pathkey::hashOf(steps.keyOf(step)));
    }

    PathStep *found = steps.find("a.t");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(steps.keyOf(*found), "a.t");
    EXPECT_EQ(steps.find("A.T"), nullptr); // keys are folded already
    EXPECT_EQ(steps.find("a"), nullptr);

    // Gathered again, what it held goes.
    steps.collect({&two});
    EXPECT_EQ(linesOf(steps), (std::vector<std::string>{"a.t f", "x d", "y d"}));
    steps.collect({});
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(steps.anyFile());
}

TEST(PathStepsTest, TheSignatureNeverPassesOverAFileOfAStep)
{
    DirectoryTree later("mod.rez");
    DirectoryNode &from = dirWith(later, later.root(), "d", {makeEntry("a", "T"), makeEntry("b", "T")});
    later.addChild(from, "x");
    PathSteps steps;
    steps.collect({&from});
    for (const EntryRecord &entry : {makeEntry("A", "t"), makeEntry("B", "t"), makeEntry("a", "T")})
        EXPECT_TRUE(steps.mayBeFile(entry)) << entry.name.view();
    // Of signature 165, which none of "a.t" (138), "b.t" (145) and "x"
    // (229) has.
    EXPECT_FALSE(steps.mayBeFile(makeEntry("zzzz", "q")));
}
