// The Inspector on an entry of 1 GiB, offscreen: how soon its first rows
// are on screen once asked for, and how long the event loop stalls when
// the view jumps to the entry's end and when it pages down. Prints each
// figure in milliseconds, one a line: "first-rows 3.2".
// Usage: inspectorbench DIR

#include "archive/archivestack.h"
#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "tools/rezwriter.h"
#include "ui/application.h"
#include "ui/hexpane.h"
#include "ui/hexview.h"
#include "ui/inspection.h"
#include "ui/inspectorwindow.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quarn;

namespace {

// Runs `step`, then lets the event loop paint what it asked for.
double timed(const std::function<void()> &step, QWidget *painted)
{
    QElapsedTimer timer;
    timer.start();
    step();
    painted->repaint();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: inspectorbench DIR\n");
        return 64;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RipperApplication app(argc, argv);
    const std::string path = std::string(argv[1]) + "/inspect-1g.rez";
    // The entry's bytes are a hole of the file past its first: no disk, written at once.
    rezwriter::writeSparseArchive(path, "huge", "BIN", std::string("\x01\x02\x03\x04", 4), std::int64_t(1) << 30);
    const OpenResult opened = openArchive(path);
    ArchiveStack stack(opened.archive);
    const DirectoryNode &root = stack.tree().root();
    const InspectedEntry entry = Inspection::inspected(stack, EntryRef{&root, 0});

    InspectorWindow window;
    window.resize(900, 700);
    window.show();
    QCoreApplication::processEvents();
    HexView *view = window.hexPane()->view();

    std::vector<double> first, end, pages;
    for (int run = 0; run < 20; ++run) {
        first.push_back(timed([&] { window.showEntry(entry); }, view->viewport()));
        end.push_back(timed([&] { view->select(view->size() - 1); }, view->viewport()));
        view->select(0);
        for (int i = 0; i < 5; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            pages.push_back(timed([&] { QCoreApplication::sendEvent(view, &down); }, view->viewport()));
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("first-rows %.2f %.2f\n", median(first), worst(first));
    std::printf("to-end %.2f %.2f\n", median(end), worst(end));
    std::printf("page-down %.2f %.2f\n", median(pages), worst(pages));
    std::printf("rows-read %d\n", view->visibleRows());
    return 0;
}
