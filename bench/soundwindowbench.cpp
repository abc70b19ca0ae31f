// How soon a sound starts in the window: from the command to play an entry
// until its first samples have been handed to the sound output. The window
// plays on the player's start, which hands the output its first samples
// before it returns, so the command's own duration is the figure; the
// status line saying "Playing" afterwards shows that it did.
// Usage: soundwindowbench SOUND.wav ARCHIVE.rez PLAYS
// Writes ARCHIVE.rez holding SOUND.wav as sounds/rain.WAV, then plays it
// PLAYS times, stopping it between plays, and prints one line per play:
// "first MS" for the process's first (Qt connects to the sound server
// then), "again MS" for the others.

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "tools/rezwriter.h"
#include "ui/application.h"
#include "ui/soundplayer.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace quarn;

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
    const OpenResult opened = openArchive(argv[2]);
    const EntryRecord entry = opened.tree->root().child(0)->entries()[0];

    SoundPlayer player;
    QString shown;
    QObject::connect(&player, &SoundPlayer::playing, [&](const QString &text) { shown = text; });
    QObject::connect(&player, &SoundPlayer::stopped, [&](const QString &problem) { shown = problem; });
    const int plays = std::atoi(argv[3]);
    for (int play = 0; play < plays; ++play) {
        shown.clear();
        QElapsedTimer timer;
        timer.start();
        player.play(opened.tree->archivePath(), entry);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!shown.startsWith(QStringLiteral("Playing "))) {
            std::fprintf(stderr, "did not play: %s\n", qPrintable(shown));
            return 1;
        }
        std::printf("%s %.3f\n", play == 0 ? "first" : "again", ms);
        // A little of it plays, as a user would hear before the next one.
        QElapsedTimer playing;
        playing.start();
        while (playing.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        player.stop();
    }
    return 0;
}
