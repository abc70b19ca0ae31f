#include "archive/directorytree.h"
#include "archive/mergequeue.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace quarn;

namespace {

// Tells what the queue asks of it, each step by its later directory's text.
class Recorder final : public MergeQueue::Rule {
public:
    void prepare(const MergeStep &step, std::uint8_t, std::vector<DirectoryNode *> &first) override
    {
        if (const auto wanted = before.find(step.from->text()); wanted != before.end())
            first = wanted->second;
    }
    void mergeStep(const MergeStep &step, std::uint8_t archive) override
    {
        log.push_back(step.from->text() + " " + std::to_string(archive) + " into " + step.to->text());
        if (onMerge)
            onMerge(step);
    }
    void finish(DirectoryNode &node, std::uint8_t archive) override
    {
        log.push_back("finish " + node.text() + " " + std::to_string(archive));
    }

    std::vector<std::string> log;
    // The directories that must merge before the step of each later text.
    std::map<std::string, std::vector<DirectoryNode *>> before;
    std::function<void(const MergeStep &)> onMerge;
};

class MergeQueueTest : public ::testing::Test {
protected:
    // A later directory standing for a step, named for the test's log.
    const DirectoryNode *later(const std::string &text) { return &laterTree.addChild(laterTree.root(), text); }

    DirectoryTree tree{"base.rez"};
    DirectoryNode &d = tree.addChild(tree.root(), "d");
    DirectoryNode &e = tree.addChild(tree.root(), "e");
    DirectoryNode &below = tree.addChild(d, "below");
    DirectoryTree laterTree{"later.rez"};
    MergeQueue queue;
    Recorder rule;
};

} // namespace

TEST_F(MergeQueueTest, StepsMergeByArchiveTheLateAfterTheOthersOfTheirArchive)
{
    // As a parent merging archive by archive pushes them.
    queue.pushLate({later("one late"), &d, true}, 1);
    queue.push({later("one"), &d}, 1);
    queue.push({later("one more"), &d}, 1);
    queue.push({later("two"), &d}, 2);
    EXPECT_TRUE(queue.waiting());
    queue.run(d, false, rule);
    EXPECT_EQ(rule.log, (std::vector<std::string>{"one 1 into d", "one more 1 into d", "one late 1 into d",
                                                  "finish d 1", "two 2 into d", "finish d 2"}));
    EXPECT_FALSE(queue.waiting());
}

TEST_F(MergeQueueTest, ADirectoryMergesWhenAskedForWithAllBelowWhenAskedTo)
{
    // What a step merges asks more of the directories below.
    rule.onMerge = [this](const MergeStep &step) {
        if (step.to == &tree.root())
            queue.push({later("sub of " + step.from->text()), &d}, 1);
        if (step.to == &d)
            queue.push({later("deep of " + step.from->text()), &below}, 1);
    };
    queue.push({later("e's"), &e}, 1);
    queue.push({later("root's"), &tree.root()}, 1);
    queue.run(tree.root(), false, rule);
    EXPECT_EQ(rule.log, (std::vector<std::string>{"root's 1 into base.rez", "finish base.rez 1"}));
    rule.log.clear();
    queue.run(tree.root(), true, rule);
    // Directory by directory from the top, each in the order of its rows.
    EXPECT_EQ(rule.log, (std::vector<std::string>{"sub of root's 1 into d", "finish d 1",
                                                  "deep of sub of root's 1 into below", "finish below 1",
                                                  "e's 1 into e", "finish e 1"}));
    EXPECT_FALSE(queue.waiting());
}

TEST_F(MergeQueueTest, WhatAStepReplacesMergesFirstAsFarAsItsArchiveWaitsForNoWholeArchive)
{
    queue.push({later("d's own"), &d}, 1);
    queue.pushLate({later("d's late"), &d, true}, 1);
    queue.push({later("d's next"), &d}, 2);
    queue.push({later("e's"), &e}, 1);
    queue.push({later("replacing"), &tree.root()}, 1);
    rule.before["replacing"] = {&d, &e};
    queue.run(tree.root(), false, rule);
    // The last named merges first; each is finished before the step.
    EXPECT_EQ(rule.log, (std::vector<std::string>{"e's 1 into e", "finish e 1", "d's own 1 into d", "finish d 1",
                                                  "replacing 1 into base.rez", "finish base.rez 1"}));
    rule.log.clear();
    // Once prepared, a step is not prepared again; the rest waits for its turn.
    queue.run(d, false, rule);
    EXPECT_EQ(rule.log,
              (std::vector<std::string>{"d's late 1 into d", "finish d 1", "d's next 2 into d", "finish d 2"}));
}

TEST_F(MergeQueueTest, WhatWaitsForAForgottenDirectoryNeverMerges)
{
    queue.push({later("gone"), &d}, 1);
    queue.pushLate({later("gone too"), &d, true}, 1);
    queue.forget(d);
    EXPECT_FALSE(queue.waiting());
    queue.run(tree.root(), true, rule);
    EXPECT_TRUE(rule.log.empty());
}
