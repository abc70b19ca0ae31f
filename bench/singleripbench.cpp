// singleripbench ARCHIVE RUNS: Rip It! of the first file of the archive's
// root from the main window (offscreen), RUNS times, each into the folder
// beside the archive, while a 10 ms timer ticks on the window's event loop.
// Prints the median time of a rip and the longest gap between two ticks:
//   median_seconds S
//   longest_gap_ms MS

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: singleripbench ARCHIVE RUNS\n");
        return 64;
    }
    const QString archive = QString::fromLocal8Bit(argv[1]);
    const int runs = std::max(1, std::atoi(argv[2]));
    quarn::RipperApplication app(argc, argv);
    quarn::MainWindow window;
    window.openArchive(archive);
    if (!window.archives())
        return 1;
    window.show();
    // The root listed and its first file selected, as clicks would.
    auto *tree = window.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
    auto *list = window.findChild<QTreeView *>(QStringLiteral("ListView"));
    tree->selectionModel()->setCurrentIndex(tree->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    auto *listTimer = window.findChild<QTimer *>(QStringLiteral("Timer1"));
    while (listTimer->isActive() || list->model()->rowCount() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto *rip = window.findChild<QToolButton *>(QStringLiteral("RipButton"));

    std::vector<double> seconds;
    qint64 longestGap = 0;
    for (int run = 0; run < runs + 1; ++run) { // the first warms up
        QElapsedTimer sinceTick;
        qint64 gap = 0;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] { gap = std::max(gap, sinceTick.restart()); });
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        ticks.start();
        rip->click();
        // The window's loop runs on while the copy goes on, as a user's would.
        while (window.isRipping())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        gap = std::max(gap, sinceTick.elapsed());
        const double took = clock.nsecsElapsed() / 1e9;
        ticks.stop();
        std::fprintf(stderr, "run %d: %.3f s, longest gap %lld ms\n", run, took, static_cast<long long>(gap));
        if (run > 0) {
            seconds.push_back(took);
            longestGap = std::max(longestGap, gap);
        }
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median_seconds %.3f\nlongest_gap_ms %lld\n", seconds[seconds.size() / 2],
                static_cast<long long>(longestGap));
    return 0;
}
