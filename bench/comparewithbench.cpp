// Compare With... in the Find window, offscreen: from the command to the
// comparison's rows shown, for bench/comparewith.sh. Prints "seconds S
// rows R". The newer archive is on show before the clock starts, as it is
// for a user; the older one is read as part of the comparison.

#include "archive/archivestack.h"
#include "archive/rezreader.h"
#include "ui/findresultsmodel.h"
#include "ui/findwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: comparewithbench OLD.rez NEW.rez\n");
        return 64;
    }
    const quarn::OpenResult newer = quarn::openArchive(argv[2]);
    if (newer.status != quarn::OpenResult::Status::Opened) {
        std::fprintf(stderr, "comparewithbench: %s is not read whole\n", argv[2]);
        return 1;
    }
    quarn::FindWindow window;
    window.setArchives(std::make_shared<const quarn::ArchiveStack>(newer.archive));
    window.findIn(nullptr);
    auto *model = qobject_cast<quarn::FindResultsModel *>(window.findChild<QTableView *>("FindResults")->model());
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(1);
    int status = 0;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!window.isFinding() && model->comparison()) {
            std::printf("seconds %.3f rows %d\n", clock.nsecsElapsed() / 1e9, model->rowCount());
            app.quit();
        } else if (!window.isFinding() && !window.isComparing()) {
            std::fprintf(stderr, "comparewithbench: %s\n", qPrintable(window.statusText()));
            status = 1;
            app.quit();
        }
    });
    // Once the window's own find of the newer archive is shown.
    QTimer::singleShot(0, &app, [&] {
        while (window.isFinding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        clock.start();
        window.compareWith(QString::fromLocal8Bit(argv[1]));
        poll.start();
    });
    app.exec();
    return status;
}
