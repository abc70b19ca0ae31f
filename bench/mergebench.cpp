// mergebench: archives in load order, every directory asked for one by one,
// level by level, as a window does while its user expands them all.
// Usage: mergebench RUNS ARCHIVE ARCHIVE...; prints "median_ms MS" of the
// asking alone (the archives are read before the clock starts).

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/rezreader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

using namespace quarn;

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: mergebench RUNS ARCHIVE ARCHIVE...\n");
        return 64;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        std::vector<std::shared_ptr<const OpenArchive>> archives;
        for (int i = 2; i < argc; ++i) {
            OpenResult read = openArchive(argv[i]);
            if (read.status != OpenResult::Status::Opened) {
                std::fprintf(stderr, "mergebench: %s: not read whole\n", argv[i]);
                return 1;
            }
            archives.push_back(std::move(read.archive));
        }
        const ArchiveStack stack(std::move(archives));
        const auto start = std::chrono::steady_clock::now();
        std::deque<const DirectoryNode *> shown{&stack.sharedTreeSoFar()->root()};
        while (!shown.empty()) {
            const DirectoryNode *node = shown.front();
            shown.pop_front();
            stack.mergeFolder(*node);
            for (int i = 0; i < node->childCount(); ++i)
                shown.push_back(node->child(i));
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("median_ms %.1f\n", times[times.size() / 2]);
    return 0;
}
