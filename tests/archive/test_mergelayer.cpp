#include "archive/directorytree.h"
#include "archive/mergelayer.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quarn;
using namespace quarn::test;

TEST(MergeLayerTest, ADirectoryVisitedOftenIsIndexedAndStaysSoUntilFinished)
{
    DirectoryTree tree("base.rez");
    DirectoryNode &to = dirWith(tree, tree.root(), "d", {makeEntry("a", "T")});
    DirectoryNode &beside = dirWith(tree, tree.root(), "D", {makeEntry("b", "T")});
    MergeLayer layer;
    const MergeStep plain{nullptr, &to};
    const MergeStep repeated{nullptr, &to, false, true};
    const MergeStep shadowOnly{nullptr, &beside, true, true};

    // One later directory merging in walks it, however often.
    for (int visit = 0; visit < 4; ++visit)
        EXPECT_EQ(layer.indexOf(plain), nullptr);
    // Of many, the first two walk it; the rest look it up.
    layer.merged.try_emplace(&to);
    EXPECT_EQ(layer.indexOf(repeated), nullptr);
    EXPECT_EQ(layer.indexOf(repeated), nullptr);
    MergeIndex *index = layer.indexOf(repeated);
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->made());
    EXPECT_EQ(layer.indexOf(plain), index); // once indexed, always
    EXPECT_EQ(layer.madeIndex(to), index);
    // A group's earlier directories beside count their own visits.
    EXPECT_EQ(layer.indexOf(shadowOnly), nullptr);
    EXPECT_EQ(layer.indexOf(shadowOnly), nullptr);
    EXPECT_NE(layer.indexOf(shadowOnly), nullptr);

    // Finished, what it marked gone has gone, and it walks again.
    index->setGone(0, true);
    std::vector<std::unique_ptr<DirectoryNode>> graveyard;
    layer.finish(to, tree, graveyard);
    EXPECT_TRUE(to.entries().empty());
    EXPECT_EQ(layer.madeIndex(to), nullptr);
    EXPECT_EQ(layer.indexOf(plain), nullptr);

    // A directory about to go is forgotten whole.
    layer.forget(beside);
    EXPECT_EQ(layer.madeIndex(beside), nullptr);
    layer.forget(to);
    EXPECT_FALSE(layer.merged.contains(&to));
}

TEST(MergeLayerTest, AGroupSplitsIntoTheGroupsOfItsDirectoriesPaths)
{
    DirectoryTree later("mod.rez");
    DirectoryNode &one = later.addChild(later.root(), "d");
    DirectoryNode &two = later.addChild(later.root(), "D");
    const DirectoryNode &s = later.addChild(one, "s");
    const DirectoryNode &t = later.addChild(one, "t");
    const DirectoryNode &S = later.addChild(two, "S");

    MergeLayer layer;
    const GroupId id = layer.newGroup();
    MergeLayer::Group &group = layer.group(id);
    group.froms = {&one, &two};
    group.steps.collect(group.froms);
    layer.split(group);
    layer.split(group); // once
    EXPECT_TRUE(group.split);
    const PathStep *stepS = group.steps.find("s");
    const PathStep *stepT = group.steps.find("t");
    ASSERT_TRUE(stepS && stepT);
    ASSERT_NE(stepS->group, NoGroup);
    ASSERT_NE(stepT->group, NoGroup);
    EXPECT_NE(stepS->group, stepT->group);
    EXPECT_EQ(layer.group(stepS->group).froms, (std::vector<const DirectoryNode *>{&s, &S}));
    EXPECT_EQ(layer.group(stepT->group).froms, (std::vector<const DirectoryNode *>{&t}));
    // Made after, a group leaves the others where they are.
    EXPECT_EQ(&layer.group(id), &group);
}
