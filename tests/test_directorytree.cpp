/*
 * Builds directory trees in memory through addRoot and addChild and reads level, row, icon index
 * and node count back from the nodes. An observer that logs one character per notification lets a
 * whole batch of changes be compared as a string. Entry lists and fixed-size record texts are
 * checked on their own, without a tree. No archive is read here.
 */
#include "archive/directorytree.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

// Keeps a string rather than a number, so a test sees the order of the calls as well as how many
// came.
struct CountingObserver : TreeObserver {
    void treeAboutToChange() override { log += "<"; }
    void treeChanged() override { log += ">"; }
    std::string log;
};

} // namespace

TEST(DirectoryTreeTest, NodesKnowTheirPlace)
{
    DirectoryTree tree;
    DirectoryNode *root = tree.addRoot("/games/quarn.rez", nullptr);
    DirectoryNode *a = tree.addChild(root, "textures", nullptr);
    DirectoryNode *b = tree.addChild(root, "sounds", nullptr);
    DirectoryNode *walls = tree.addChild(a, "walls", nullptr);

    EXPECT_EQ(tree.nodeCount(), 4);
    EXPECT_EQ(root->level(), 0);
    EXPECT_EQ(walls->level(), 2);
    EXPECT_EQ(walls->parent(), a);
    EXPECT_EQ(b->row(), 1);
    EXPECT_EQ(root->imageIndex(), DirectoryNode::RootImage);
    EXPECT_EQ(walls->imageIndex(), DirectoryNode::FolderImage);
    EXPECT_EQ(walls->entries().count(), 0);

    // A second root goes before the first.
    DirectoryNode *other = tree.addRoot("other", nullptr);
    EXPECT_EQ(tree.root(), other);
    EXPECT_EQ(root->row(), 1);

    tree.clear();
    EXPECT_EQ(tree.nodeCount(), 0);
    EXPECT_EQ(tree.root(), nullptr);
}

TEST(DirectoryTreeTest, ObserverHearsOnceForEachBatch)
{
    DirectoryTree tree;
    CountingObserver observer;
    tree.setObserver(&observer);

    // The batches nest: the ">" has to wait for the outer endUpdate, however many changes were
    // made inside.
    tree.beginUpdate();
    tree.beginUpdate();
    tree.clear();
    DirectoryNode *root = tree.addRoot("r", nullptr);
    tree.addChild(root, "c", nullptr);
    tree.endUpdate();
    EXPECT_EQ(observer.log, "<");
    tree.endUpdate();
    EXPECT_EQ(observer.log, "<>");

    // An empty batch says nothing; a change outside a batch is its own.
    tree.beginUpdate();
    tree.endUpdate();
    tree.addChild(root, "d", nullptr);
    EXPECT_EQ(observer.log, "<><>");
}

TEST(DirectoryTreeTest, EntryListIndexError)
{
    EntryList list;
    EntryRecord record;
    record.Name = "sky";
    list.append(record);
    EXPECT_EQ(list.get(0).Name.view(), "sky");
    // One element makes 1 the first bad index; -1 must be refused as well and appear with its sign
    // in the message.
    for (const int index : {1, 7, -1}) {
        try {
            list.get(index);
            ADD_FAILURE() << index;
        } catch (const ListIndexError &error) {
            EXPECT_EQ(std::string(error.what()), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

TEST(DirectoryTreeTest, TextsAreCutNeverRejected)
{
    EntryRecord record;
    record.TypeTag = std::string_view("ABCDE");
    record.Name = std::string(45, 'n');
    EXPECT_EQ(record.TypeTag.view(), "ABCD");
    EXPECT_EQ(record.Name.size(), 40u);
    // The explicit length keeps the leading NUL; built from a plain C string, the view would be
    // empty.
    record.TypeTag = std::string_view("\0A", 2);
    EXPECT_EQ(record.TypeTag.size(), 2u);
    EXPECT_LE(sizeof(EntryRecord), 64u);
}

TEST(DirectoryTreeTest, DeepChainIsReleasedWithoutRecursion)
{
    DirectoryTree tree;
    DirectoryNode *node = tree.addRoot("root", nullptr);
    for (int i = 0; i < 300000; ++i)
        node = tree.addChild(node, "d", nullptr);
    EXPECT_EQ(node->level(), 300000);
    tree.clear(); // would overflow the stack if nodes freed their children recursively
    EXPECT_EQ(tree.nodeCount(), 0);
}
