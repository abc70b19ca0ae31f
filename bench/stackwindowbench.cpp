// stackwindowbench: opening archives in load order in the main window
// (offscreen), from the open until the tree shows the merged view.
// Usage: stackwindowbench RUNS ARCHIVE [ARCHIVE...]; prints "median_ms MS".

#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quarn;

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: stackwindowbench RUNS ARCHIVE [ARCHIVE...]\n");
        return 64;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RipperApplication app(argc, argv);
    const int runs = std::max(1, std::atoi(argv[1]));
    QStringList paths;
    for (int i = 2; i < argc; ++i)
        paths << QString::fromLocal8Bit(argv[i]);
    MainWindow window;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        window.openArchives(paths);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("median_ms %.1f\n", times[times.size() / 2]);
    return 0;
}
