// ripbench ARCHIVE WORKDIR RUNS: rips the whole archive from the main window
// (offscreen) RUNS times, each time into a fresh folder beside a link to the
// archive, while a 10 ms timer ticks on the window's event loop. Prints the
// median time of a rip and the longest gap between two ticks, in the form
//   median_seconds S
//   longest_gap_ms MS

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ripbench ARCHIVE WORKDIR RUNS\n");
        return 64;
    }
    namespace fs = std::filesystem;
    const fs::path archive = fs::absolute(argv[1]);
    const fs::path work = fs::absolute(argv[2]);
    const int runs = std::atoi(argv[3]);
    quarn::RipperApplication app(argc, argv);

    std::vector<double> seconds;
    qint64 longestGap = 0;
    for (int run = 0; run < runs + 1; ++run) { // the first warms up
        fs::remove_all(work);
        fs::create_directories(work);
        const fs::path copy = work / "bulk.rez";
        fs::create_hard_link(archive, copy);

        quarn::MainWindow window;
        window.openArchive(QString::fromStdString(copy.string()));
        ::sync(); // as the peer's runs start: nothing of the last run left to write back
        QEventLoop loop;
        QObject::connect(&window, &quarn::MainWindow::bulkRipFinished, &loop, &QEventLoop::quit);

        QElapsedTimer sinceTick;
        qint64 gap = 0;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            gap = std::max(gap, sinceTick.restart());
        });

        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        ticks.start();
        window.ripDirectory(&window.archives()->tree().root());
        loop.exec();
        const double took = clock.nsecsElapsed() / 1e9;
        ticks.stop();
        std::fprintf(stderr, "run %d: %.3f s, longest gap %lld ms\n", run, took, static_cast<long long>(gap));
        if (run > 0) {
            seconds.push_back(took);
            longestGap = std::max(longestGap, gap);
        }
    }
    fs::remove_all(work);
    std::sort(seconds.begin(), seconds.end());
    std::printf("median_seconds %.3f\nlongest_gap_ms %lld\n", seconds[seconds.size() / 2],
                static_cast<long long>(longestGap));
    return 0;
}
