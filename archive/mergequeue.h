#pragma once

#include "archive/pathsteps.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quarn {

class DirectoryNode;

// One later directory to merge into a directory of the tree, or an earlier
// directory whose versions a group replaces (see merger.cpp).
struct MergeStep {
    // The later directory merged from; none where `group` stands for every
    // later directory of the path.
    const DirectoryNode *from;
    DirectoryNode *to;
    // `to` is an earlier directory of the path beside the one merged into:
    // its versions are replaced by those of `group`, nothing is added to it.
    bool shadowOnly = false;
    // `to` is reached from more than one directory of the later archive.
    bool repeated = false;
    GroupId group = NoGroup;
};

// When steps merge: each waits in the queue of the directory it merges into,
// behind what earlier archives do to it; a directory merges after its
// parent, archive by archive in load order, as far as it is asked for.
class MergeQueue {
public:
    // What merging a step does, as run() asks it.
    class Rule {
    public:
        // Before `step` merges: the directories below whose merge, as far
        // as the archive's steps that wait for no whole archive, must come
        // first, into `first`; the one added last merges first.
        virtual void prepare(const MergeStep &step, std::uint8_t archive, std::vector<DirectoryNode *> &first) = 0;
        virtual void mergeStep(const MergeStep &step, std::uint8_t archive) = 0;
        // Done with what the archive's steps did to `node` for now.
        virtual void finish(DirectoryNode &node, std::uint8_t archive) = 0;

    protected:
        ~Rule() = default;
    };

    // A step of `archive` into step.to, after those waiting there.
    void push(const MergeStep &step, std::uint8_t archive) { m_queues[step.to].normal.push_back({step, archive}); }
    // A late step: it waits until every directory of its archive is merged
    // into the parent, after its archive's others.
    void pushLate(const MergeStep &step, std::uint8_t archive) { m_queues[step.to].late.push_back({step, archive}); }
    // What waits for `node` waits for nothing: it is about to go.
    void forget(const DirectoryNode &node) { m_queues.erase(&node); }
    bool waiting() const { return !m_queues.empty(); }

    // Merges what waits for `node`, its parent being merged; with `below`,
    // all below it too.
    void run(DirectoryNode &node, bool below, Rule &rule);

private:
    struct Queued {
        MergeStep step;
        std::uint8_t archive;
        bool prepared = false; // what it replaces below has merged
    };
    // Steps in the order they are merged, from `next` on.
    struct Line {
        std::vector<Queued> steps;
        std::size_t next = 0;

        bool empty() const { return next == steps.size(); }
        Queued &front() { return steps[next]; }
        void push_back(const Queued &step) { steps.push_back(step); }
        void pop_front()
        {
            if (++next == steps.size()) {
                steps.clear();
                next = 0;
            }
        }
    };
    struct Queue {
        Line normal;
        Line late;
    };
    // A directory to merge, as far as steps of an order below `limit` (see
    // orderOf()), and, with `deep`, every directory below it afterwards.
    struct Task {
        DirectoryNode *node;
        unsigned limit;
        bool deep;
        bool below = false; // its own steps are merged: its children next
        int archive = -1;   // of the step merged last
    };

    std::unordered_map<const DirectoryNode *, Queue> m_queues; // of those with steps waiting
    std::vector<DirectoryNode *> m_first; // see Rule::prepare()
};

} // namespace quarn
