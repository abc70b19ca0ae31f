/*
 * Exercises the in-memory directory tree and its records without any archive: node positions,
 * index errors, text cutting and release. Nodes come from addChild on a tree that owns them, so
 * the tree must outlive every reference taken here.
 */
#include "archive/directorytree.h"

#include <gtest/gtest.h>

using namespace quarn;

TEST(DirectoryTreeTest, NodesKnowTheirPlace)
{
    DirectoryTree tree("/games/quarn.rez");
    DirectoryNode &root = tree.root();
    DirectoryNode &textures = tree.addChild(root, "textures");
    DirectoryNode &sounds = tree.addChild(root, "sounds");
    // The textures reference is used after sounds was added, so adding a node must leave earlier
    // nodes at their addresses.
    DirectoryNode &walls = tree.addChild(textures, "walls");

    EXPECT_EQ(root.text(), "/games/quarn.rez");
    EXPECT_EQ(tree.nodeCount(), 4);
    EXPECT_EQ(root.level(), 0);
    EXPECT_TRUE(root.isRoot());
    EXPECT_EQ(walls.level(), 2);
    EXPECT_EQ(walls.parent(), &textures);
    EXPECT_EQ(sounds.row(), 1);
    EXPECT_EQ(walls.entries().count(), 0);
    EXPECT_TRUE(walls.isWithin(&root));
    EXPECT_TRUE(walls.isWithin(&walls));
    EXPECT_FALSE(walls.isWithin(&sounds));
    EXPECT_FALSE(textures.isWithin(&walls));
}

TEST(DirectoryTreeTest, EntryListIndexError)
{
    EntryList list;
    EntryRecord record;
    record.name = "sky";
    list.append(record);
    EXPECT_EQ(list.at(0).name.view(), "sky");
    // With one record, index 1 is the first invalid one; -1 checks the lower bound.
    for (const int index : {1, 7, -1}) {
        try {
            list.at(index);
            ADD_FAILURE() << index;
        } catch (const ListIndexError &error) {
            EXPECT_EQ(std::string(error.what()), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

TEST(DirectoryTreeTest, TextsAreCutNeverRejected)
{
    EntryRecord record;
    record.typeTag = std::string_view("ABCDE");
    record.name = std::string(45, 'n');
    EXPECT_EQ(record.typeTag.view(), "ABCD");
    EXPECT_EQ(record.name.size(), 40u);
    // The explicit length keeps the leading NUL; without it the view would be empty.
    record.typeTag = std::string_view("\0A", 2);
    EXPECT_EQ(record.typeTag.size(), 2u);
    EXPECT_LE(sizeof(EntryRecord), 64u);
}

TEST(DirectoryTreeTest, DeepChainIsReleasedWithoutRecursion)
{
    // Held by pointer so that the release happens at a chosen line.
    auto tree = std::make_unique<DirectoryTree>("root");
    DirectoryNode *node = &tree->root();
    for (int i = 0; i < 300000; ++i)
        node = &tree->addChild(*node, "d");
    EXPECT_EQ(node->level(), 300000);
    tree.reset(); // would overflow the stack if nodes freed their children recursively
}
