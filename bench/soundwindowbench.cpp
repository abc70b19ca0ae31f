// How soon a sound starts in the window: from Space pressed on an entry of
// the main window's list until its first samples have been handed to the
// sound output. The player hands the output its first samples before the
// key's handling returns, so that handling's duration is the figure; the
// status line saying "Playing" afterwards shows that it played.
// Usage: soundwindowbench SOUND.wav ARCHIVE.rez PLAYS
// Writes ARCHIVE.rez holding SOUND.wav as sounds/rain.WAV, opens it in the
// window (offscreen) and plays it PLAYS times, a twentieth of a second
// each, Space again stopping it; prints one line per play: "first MS" for
// the process's first (Qt connects to the sound server then), "again MS"
// for the others.

#include "archive/directorytree.h"
#include "tools/rezwriter.h"
#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace quarn;

namespace {

// As a keyboard would, press and release.
void pressSpace(QWidget *list)
{
    QTest::keyClick(list, Qt::Key_Space);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: soundwindowbench SOUND.wav ARCHIVE.rez PLAYS\n");
        return 64;
    }
    RipperApplication app(argc, argv);
    std::ifstream in(argv[1], std::ios::binary);
    const std::string sound{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    using rezwriter::DirLayout;
    rezwriter::writeFile(argv[2], rezwriter::buildArchive(DirLayout{"", {}, {{"sounds", {{"rain", "WAV", sound}}, {}}}}));

    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "the window is not active; keys go to it all the same\n");
    window.openArchive(QString::fromLocal8Bit(argv[2]));
    auto *tree = window.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
    auto *list = window.findChild<QTreeView *>(QStringLiteral("ListView"));
    tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
    // The directory is listed once the tree's selection has rested.
    auto *listing = window.findChild<QTimer *>(QStringLiteral("Timer1"));
    while (listing->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    const int plays = std::atoi(argv[3]);
    for (int play = 0; play < plays; ++play) {
        QElapsedTimer timer;
        timer.start();
        pressSpace(list);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!window.statusText().startsWith(QStringLiteral("Playing rain.WAV"))) {
            std::fprintf(stderr, "play %d did not start: %s\n", play + 1, qPrintable(window.statusText()));
            return 1;
        }
        std::printf("%s %.3f\n", play == 0 ? "first" : "again", ms);
        QElapsedTimer playing;
        playing.start();
        while (playing.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pressSpace(list);
    }
    return 0;
}
