#include "archive/mergequeue.h"

#include "archive/directorytree.h"

namespace quarn {

namespace {

// The order of steps in a queue: by archive, the late after the others.
constexpr unsigned orderOf(std::uint8_t archive, bool late) { return archive * 2u + (late ? 1u : 0u); }
// Above the order of every step.
constexpr unsigned All = orderOf(UINT8_MAX, true) + 1;

} // namespace

void MergeQueue::run(DirectoryNode &node, bool below, Rule &rule)
{
    // Our own stack of tasks: damaged archives nest deep.
    std::vector<Task> tasks{{&node, All, below}};
    while (!tasks.empty()) {
        Task &task = tasks.back();
        if (task.below) {
            const Task done = task;
            tasks.pop_back();
            for (int i = done.node->childCount() - 1; i >= 0; --i)
                tasks.push_back({done.node->child(i), done.limit, true});
            continue;
        }
        const auto queue = m_queues.find(task.node);
        Line *from = nullptr;
        if (queue != m_queues.end()) {
            Line &normal = queue->second.normal;
            Line &late = queue->second.late;
            if (!normal.empty() && (late.empty() || normal.front().archive <= late.front().archive))
                from = &normal;
            else if (!late.empty())
                from = &late;
            if (from && orderOf(from->front().archive, from == &late) >= task.limit)
                from = nullptr;
        }
        if (task.archive >= 0 && (!from || from->front().archive != task.archive))
            rule.finish(*task.node, static_cast<std::uint8_t>(task.archive));
        if (!from) {
            if (queue != m_queues.end() && queue->second.normal.empty() && queue->second.late.empty())
                m_queues.erase(queue);
            task.archive = -1;
            if (task.deep)
                task.below = true;
            else
                tasks.pop_back();
            continue;
        }
        Queued &next = from->front();
        task.archive = next.archive;
        if (!next.prepared) {
            next.prepared = true;
            m_first.clear();
            rule.prepare(next.step, next.archive, m_first);
            if (!m_first.empty()) {
                // Back to it once those have merged, as far as this
                // archive's steps that wait for no whole archive.
                const unsigned limit = orderOf(next.archive, true);
                for (DirectoryNode *first : m_first)
                    tasks.push_back({first, limit, true});
                continue;
            }
        }
        const Queued step = next;
        from->pop_front();
        rule.mergeStep(step.step, step.archive);
    }
}

} // namespace quarn
