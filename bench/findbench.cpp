// findbench: the Find window, offscreen.
//
//   findbench keys BIG.rez
//     Opens the archive in the Find window, sorts by Name, then types
//     queries a key at a time, each key timed from its press until the
//     results are shown (the view laid out and painted). Prints one line per
//     key and then
//       median_ms MS
//       slowest_ms MS
//   findbench gallery GALLERY.rez
//     Writes GALLERY.rez when it is missing: 10,000 DTX textures of 32 to 192
//     pixels a side. Shows every texture as thumbnails and scrolls the grid
//     from top to bottom, half a page every 30 ms, while a 5 ms timer ticks
//     on the event loop. Prints
//       longest_gap_ms MS
//       thumbnails N
//       seconds S
//   findbench content BULK.rez PATTERN [hex]
//     Opens the archive in the Find window and, once every file is listed,
//     puts PATTERN into Containing: at once (with "hex", Hex ticked), timed from then until the
//     search has ended, while a 5 ms timer ticks on the event loop. Prints
//       seconds S
//       first_result_ms MS
//       longest_gap_ms MS
//       rows N
//   findbench memory BIG.rez main|flat
//     Opens the archive in the main window and, with "flat", shows every
//     file in the Find window (the flat view); for measuring peak memory.

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "tools/rezwriter.h"
#include "ui/application.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"
#include "ui/thumbnailcache.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

using namespace quarn;

namespace {

std::shared_ptr<const OpenArchive> openWhole(const char *path)
{
    OpenResult opened = openArchive(path);
    if (opened.status != OpenResult::Status::Opened) {
        std::fprintf(stderr, "findbench: %s: cannot be read whole\n", path);
        std::exit(1);
    }
    return opened.archive;
}

void settle(FindWindow &window)
{
    while (window.isFinding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int keys(const char *archive)
{
    FindWindow window;
    window.resize(900, 600);
    window.setArchives(std::make_shared<const ArchiveStack>(openWhole(archive)));
    window.findIn(nullptr);
    settle(window);
    auto *query = window.findChild<QLineEdit *>(QStringLiteral("FindQuery"));
    auto *rows = window.findChild<QTableView *>(QStringLiteral("FindResults"));
    QHeaderView *header = rows->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    settle(window);
    rows->viewport()->repaint();

    std::vector<double> times;
    auto timed = [&](const char *what, const std::function<void()> &press) {
        QElapsedTimer clock;
        clock.start();
        press();
        settle(window);
        rows->viewport()->repaint();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        std::printf("%-12s %8.2f ms %8d rows\n", what, ms, rows->model()->rowCount());
    };
    for (const char *word : {"brick", "wall_door", "metal17", "*.wav", "sky3/", "lamp_"}) {
        for (const char *c = word; *c; ++c) {
            const std::string typed(word, c + 1);
            timed(typed.c_str(), [&] { QTest::keyClicks(query, QString(QChar(*c))); });
        }
        timed("(cleared)", [&] {
            query->selectAll();
            QTest::keyClick(query, Qt::Key_Delete);
        });
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("median_ms %.2f\nslowest_ms %.2f\n", sorted[sorted.size() / 2], sorted.back());
    return 0;
}

void writeGallery(const std::string &path)
{
    std::mt19937 random(11);
    std::array<std::uint32_t, 256> palette{};
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x030507u) & 0xFFFFFF;
    rezwriter::DirLayout root;
    for (int d = 0; d < 20; ++d) {
        rezwriter::DirLayout folder{"textures" + std::to_string(d), {}, {}};
        for (int i = 0; i < 500; ++i) {
            const int width = 32 + static_cast<int>(random() % 161), height = 32 + static_cast<int>(random() % 161);
            std::string indices(static_cast<std::size_t>(width) * height, '\0');
            for (std::size_t p = 0; p < indices.size(); ++p)
                indices[p] = static_cast<char>((p % width) ^ (p / width) ^ i);
            folder.files.push_back({"tex" + std::to_string(i), "DTX", rezwriter::makeDtx(width, height, palette, indices)});
        }
        root.dirs.push_back(std::move(folder));
    }
    rezwriter::writeFile(path, rezwriter::buildArchive(root));
}

int gallery(const char *archive)
{
    if (!std::filesystem::exists(archive))
        writeGallery(archive);
    FindWindow window;
    window.resize(1100, 800);
    window.setArchives(std::make_shared<const ArchiveStack>(openWhole(archive)));
    window.findIn(nullptr);
    auto *query = window.findChild<QLineEdit *>(QStringLiteral("FindQuery"));
    auto *grid = window.findChild<QListView *>(QStringLiteral("FindThumbnails"));
    QTest::keyClicks(query, QStringLiteral("*.dtx"));
    settle(window);
    window.findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->trigger();
    int made = 0;
    QObject::connect(window.findChild<ThumbnailCache *>(), &ThumbnailCache::ready, [&made] { ++made; });

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });

    QEventLoop loop;
    QScrollBar *bar = grid->verticalScrollBar();
    QTimer scroll;
    scroll.setInterval(30);
    QObject::connect(&scroll, &QTimer::timeout, [&] {
        if (bar->value() >= bar->maximum()) {
            loop.quit();
            return;
        }
        bar->setValue(bar->value() + bar->pageStep() / 2);
    });
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticks.start();
    scroll.start();
    loop.exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("longest_gap_ms %lld\nthumbnails %d\nseconds %.2f\n", static_cast<long long>(longestGap), made, seconds);
    return 0;
}

int content(const char *archive, const char *pattern, bool hex)
{
    FindWindow window;
    window.resize(900, 600);
    window.setArchives(std::make_shared<const ArchiveStack>(openWhole(archive)));
    window.findIn(nullptr);
    settle(window);
    auto *containing = window.findChild<QLineEdit *>(QStringLiteral("FindContaining"));
    window.findChild<QCheckBox *>(QStringLiteral("FindHex"))->setChecked(hex);
    auto *rows = window.findChild<QTableView *>(QStringLiteral("FindResults"));
    QElapsedTimer clock;
    qint64 firstResult = -1;
    QObject::connect(rows->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (firstResult < 0)
            firstResult = clock.nsecsElapsed();
    });
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticks.start();
    clock.start();
    containing->setText(QString::fromLocal8Bit(pattern));
    while (window.isFinding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    longestGap = std::max(longestGap, sinceTick.elapsed());
    rows->viewport()->repaint();
    std::printf("seconds %.3f\nfirst_result_ms %.1f\nlongest_gap_ms %lld\nrows %d\n", seconds,
                firstResult < 0 ? -1.0 : static_cast<double>(firstResult) / 1e6, static_cast<long long>(longestGap),
                rows->model()->rowCount());
    return 0;
}

int memory(const char *archive, const std::string &mode)
{
    MainWindow window;
    window.show();
    window.openArchive(QString::fromLocal8Bit(archive));
    QCoreApplication::processEvents();
    if (mode == "flat") {
        FindWindow *find = window.findWindow();
        find->findIn(nullptr);
        settle(*find);
        auto *rows = find->findChild<QTableView *>(QStringLiteral("FindResults"));
        rows->viewport()->repaint();
        std::printf("%d rows\n", rows->model()->rowCount());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: findbench keys|gallery|content|memory ARCHIVE [main|flat|PATTERN]\n");
        return 64;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RipperApplication app(argc, argv);
    const std::string what = argv[1];
    if (what == "keys")
        return keys(argv[2]);
    if (what == "gallery")
        return gallery(argv[2]);
    if (what == "content" && (argc == 4 || argc == 5))
        return content(argv[2], argv[3], argc == 5 && std::string(argv[4]) == "hex");
    if (what == "memory" && argc == 4)
        return memory(argv[2], argv[3]);
    std::fprintf(stderr, "usage: findbench keys|gallery|content|memory ARCHIVE [main|flat|PATTERN]\n");
    return 64;
}
