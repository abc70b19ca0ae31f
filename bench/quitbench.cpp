// quitbench: how soon the program ends once its window is closed, while it
// is busy. Does what the program's main() does (one main window, the
// application's event loop), brings the window into STATE, then closes it
// from the event loop and prints "closed NS", the steady clock's time of
// the close; whoever started it times the process's end against that.
//
//   quitbench idle ARCHIVE          an archive open, nothing going on
//   quitbench thumbnails GALLERY    the Find window showing thumbnails of
//                                   large textures, decoding on its threads
//                                   (GALLERY is written when missing)
//   quitbench sound ARCHIVE SOUND   SOUND (a long WAV file) playing from
//                                   ARCHIVE (written when missing)
//   quitbench listed BIG.rez        the Find window listing every file
//   quitbench grid BIG.rez          the same as thumbnails
//   quitbench find BIG.rez          a find over every file just begun

#include "archive/directorytree.h"
#include "tools/rezwriter.h"
#include "ui/application.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace quarn;

namespace {

// 48 textures of 2048 x 2048: each takes its decoder a while.
void writeGallery(const std::string &path)
{
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x030507u) & 0xFFFFFF;
    constexpr int Side = 2048;
    std::string indices(static_cast<std::size_t>(Side) * Side, '\0');
    for (std::size_t p = 0; p < indices.size(); ++p)
        indices[p] = static_cast<char>((p % Side) ^ (p / Side));
    rezwriter::DirLayout folder{"textures", {}, {}};
    for (int i = 0; i < 48; ++i)
        folder.files.push_back({"big" + std::to_string(i), "DTX", rezwriter::makeDtx(Side, Side, palette, indices)});
    rezwriter::writeFile(path, rezwriter::buildArchive(rezwriter::DirLayout{"", {}, {folder}}));
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

FindWindow *findWindowOf(MainWindow &window)
{
    window.findChild<QAction *>(QStringLiteral("FindInArchiveAction"))->trigger();
    FindWindow *find = window.findWindow();
    waitUntil([find] { return find->isVisible(); });
    return find;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string state = argc > 1 ? argv[1] : "";
    if (argc != (state == "sound" ? 4 : 3)) {
        std::fprintf(stderr, "usage: quitbench idle|thumbnails|listed|grid|find ARCHIVE\n"
                             "       quitbench sound ARCHIVE SOUND.wav\n");
        return 64;
    }
    const QString archive = QString::fromLocal8Bit(argv[2]);
    if (state == "thumbnails" && !std::filesystem::exists(argv[2]))
        writeGallery(argv[2]);
    if (state == "sound" && !std::filesystem::exists(argv[2])) {
        std::ifstream in(argv[3], std::ios::binary);
        const std::string sound{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        using rezwriter::DirLayout;
        rezwriter::writeFile(argv[2], rezwriter::buildArchive(DirLayout{"", {}, {{"sounds", {{"long", "WAV", sound}}, {}}}}));
    }

    RipperApplication app(argc, argv);
    MainWindow window;
    window.show();
    window.openArchive(archive);
    if (!window.archives()) {
        std::fprintf(stderr, "quitbench: %s: not opened\n", argv[2]);
        return 1;
    }
    if (state == "thumbnails") {
        FindWindow *find = findWindowOf(window);
        find->resize(1100, 800);
        QTest::keyClicks(find->findChild<QLineEdit *>(QStringLiteral("FindQuery")), QStringLiteral("*.dtx"));
        waitUntil([find] { return !find->isFinding(); });
        find->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->trigger();
        // Their decoding has begun on the cache's threads.
        QTest::qWait(200);
    } else if (state == "sound") {
        auto *tree = window.findChild<QTreeView *>(QStringLiteral("ChunkTree"));
        auto *list = window.findChild<QTreeView *>(QStringLiteral("ListView"));
        tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
        auto *listing = window.findChild<QTimer *>(QStringLiteral("Timer1"));
        waitUntil([listing] { return !listing->isActive(); });
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(list, Qt::Key_Space);
        if (!window.statusText().startsWith(QStringLiteral("Playing"))) {
            std::fprintf(stderr, "quitbench: the sound did not start: %s\n", qPrintable(window.statusText()));
            return 1;
        }
        QTest::qWait(200);
    } else if (state == "listed" || state == "grid" || state == "find") {
        FindWindow *find = findWindowOf(window);
        waitUntil([find] { return !find->isFinding(); });
        if (state == "grid")
            find->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->trigger();
        if (state == "find")
            QTest::keyClicks(find->findChild<QLineEdit *>(QStringLiteral("FindQuery")), QStringLiteral("*a*e*i*"));
        if (state == "find" && !find->isFinding()) {
            std::fprintf(stderr, "quitbench: the find ended before the close\n");
            return 1;
        }
    } else if (state != "idle") {
        std::fprintf(stderr, "quitbench: %s: no such state\n", argv[1]);
        return 64;
    }
    QTimer::singleShot(0, &window, [&window] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("closed %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stdout);
        window.close();
    });
    return app.exec();
}
