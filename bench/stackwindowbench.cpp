// stackwindowbench: opening archives in load order in the main window
// (offscreen), from the open until the tree shows the merged view; with
// --expand, until the tree is expanded all the way down and laid out.
// Usage: stackwindowbench RUNS [--expand] ARCHIVE [ARCHIVE...]; prints
// "median_ms MS".

#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace quarn;

int main(int argc, char **argv)
{
    const bool expand = argc > 2 && std::strcmp(argv[2], "--expand") == 0;
    if (argc < (expand ? 4 : 3)) {
        std::fprintf(stderr, "usage: stackwindowbench RUNS [--expand] ARCHIVE [ARCHIVE...]\n");
        return 64;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RipperApplication app(argc, argv);
    const int runs = std::max(1, std::atoi(argv[1]));
    QStringList paths;
    for (int i = expand ? 3 : 2; i < argc; ++i)
        paths << QString::fromLocal8Bit(argv[i]);
    MainWindow window;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        window.openArchives(paths);
        if (expand) {
            window.findChild<QToolButton *>(QStringLiteral("ExpandButton"))->click();
            QCoreApplication::processEvents(); // the tree's layout asks for every directory shown
        }
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("median_ms %.1f\n", times[times.size() / 2]);
    return 0;
}
