// Not a test: walks the program through the sample archive and saves
// screenshots for a person to look at. Run by hand under a real or virtual
// display, for example (one command):
//   QUARN_SHOTS=/tmp/shots QUARN_SAMPLE=$PWD/build/sample/quarn.rez
//     xvfb-run -a -s '-screen 0 1024x768x24' env QT_QPA_PLATFORM=xcb build/tests/screenshots
// Its readme.png is the README's picture (docs/screenshot.png).
// With QUARN_BULK naming a large archive, a whole-archive rip of it is
// started, its progress dialog shot and the rip cancelled.

#include "archive/openarchive.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filelistmodel.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"
#include "ui/picturepane.h"
#include "ui/pictureview.h"
#include "ui/previewwindow.h"
#include "ui/soundpane.h"
#include "ui/uitext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

TEST(Screenshots, SampleArchive)
{
    const QString out = qEnvironmentVariable("QUARN_SHOTS", QStringLiteral("/tmp/shots"));
    QDir().mkpath(out);
    const std::string sample = qEnvironmentVariable("QUARN_SAMPLE").toStdString();
    ASSERT_FALSE(sample.empty()) << "set QUARN_SAMPLE to the sample archive";

    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const Controls c = controlsOf(window);
    auto shoot = [&](const QString &name) {
        QTest::qWait(100); // let the window system draw what was asked of it
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/" + name + ".png");
    };
    shoot("1-start");
    openThroughDialog(window, sample);
    QTest::mouseClick(c.expandButton, Qt::LeftButton);
    const DirectoryNode &root = window.archives()->tree().root();
    auto walk = [&](const DirectoryNode *node, const QString &name) {
        listDirectory(window, node);
        shoot("2-" + name);
        c.list->setFocus();
        for (int row = 0; row < c.listModel->rowCount(); ++row) {
            previewRow(window, row);
            shoot(QStringLiteral("3-%1-row%2").arg(name).arg(row));
        }
    };
    walk(&root, "root");
    walk(root.child(1), "sounds");
    walk(root.child(0)->child(0), "walls");
    // The README's picture: the window and a texture's preview beside it.
    {
        listDirectory(window, root.child(0)->child(0));
        c.list->setFocus();
        previewRow(window, 1);
        QTest::qWait(100);
        const QRect shown = window.frameGeometry().united(c.preview->frameGeometry()).adjusted(-8, -8, 8, 8);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
            .save(out + "/readme.png");
        // The Inspector on the same texture.
        window.findChild<QAction *>(QStringLiteral("InspectAction"))->trigger();
        QTest::qWait(500);
        shoot("8-inspector-texture");
        if (QWidget *inspector = window.findChild<QWidget *>(QStringLiteral("InspectorWindow")))
            inspector->close();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == "InspectorWindow")
                top->close();
    }
    walk(root.child(0)->child(1), "sky");
    walk(root.child(2), "models");
    window.grab().save(out + "/6-window.png");

    // The Find window looking inside the files: those that hold "RIFF".
    {
        FindWindow *find = window.findWindow();
        find->findIn(nullptr);
        find->findChild<QLineEdit *>(QStringLiteral("FindContaining"))->setText(QStringLiteral("RIFF"));
        waitFor([&] { return !find->isFinding(); });
        shoot("6b-find-containing");
        find->findChild<QCheckBox *>(QStringLiteral("FindHex"))->setChecked(true);
        shoot("6c-find-bad-hex");
        find->close();
    }

    // Compare With...: the sample against an older archive of a few of its paths.
    {
        TempDir older;
        using rezwriter::DirLayout;
        const std::string path = older.write(
            "old.rez", rezwriter::buildArchive(DirLayout{
                           "", {}, {DirLayout{"sounds", {{"gone", "WAV", "gone"}, {"door", "WAV", "an older door"}}, {}}}}));
        FindWindow *find = window.findWindow();
        find->compareWith(QString::fromStdString(path));
        waitFor([&] { return !find->isFinding(); });
        shoot("6d-compare-with");
        find->close();
    }

    // The tree's context menu, on the walls directory.
    QTimer::singleShot(500, [&] {
        shoot("7-tree-menu");
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    const QModelIndex walls = c.tree->model()->index(0, 0, c.tree->model()->index(0, 0, c.tree->model()->index(0, 0)));
    const QPoint at = c.tree->visualRect(walls).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, c.tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(c.tree->viewport(), &menuEvent);

    // The list's menu on a texture, and the status line of a single rip
    // into a long path in a narrow window (elided, the whole on hover).
    listDirectory(window, root.child(0)->child(0));
    selectRow(window, 0);
    QTimer::singleShot(500, [&] {
        shoot("7b-list-menu");
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    rightClick(c.list, c.listModel->index(0, 0));
    window.resize(300, 300);
    QTest::mouseClick(c.ripButton, Qt::LeftButton);
    ripEnded(window);
    shoot("7c-status-elided");
    window.resize(549, 402);

    // Closing during a rip asks first; Go On, then Cancel.
    {
        TempDir dir;
        rezwriter::DirLayout many{"", {}, {}};
        for (int i = 0; i < 100000; ++i)
            many.files.push_back({"f" + std::to_string(i), "DAT", "x"});
        window.openArchive(QString::fromStdString(dir.write("many.rez", rezwriter::buildArchive(many))));
        QSignalSpy finished(&window, &MainWindow::bulkRipFinished);
        ShownBox question, report;
        QTimer::singleShot(500, [&] {
            shoot("9-close-question");
            clickInNextMessageBox(QStringLiteral("StopRipQuestion"), QStringLiteral("Go On"), question);
        });
        window.ripDirectory(&window.archives()->tree().root());
        window.close();
        dismissNextMessageBox(report);
        if (auto *progress = window.findChild<QProgressDialog *>())
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        finished.wait(60000);
        window.openArchive(QString::fromStdString(sample));
    }

    // A long rip's progress, when QUARN_BULK names a large archive.
    const QString bulk = qEnvironmentVariable("QUARN_BULK");
    if (!bulk.isEmpty()) {
        window.openArchive(bulk);
        QTimer::singleShot(1500, [&] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/8-progress.png");
        });
        ShownBox report;
        QTimer::singleShot(3000, [&] {
            dismissNextMessageBox(report);
            // Its Cancel button: QProgressDialog::cancel() only resets the
            // dialog and leaves the rip running.
            if (auto *progress = window.findChild<QProgressDialog *>())
                QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        });
        QSignalSpy finished(&window, &MainWindow::bulkRipFinished);
        window.ripDirectory(&window.archives()->tree().root());
        finished.wait(60000);
    }
}

// The inspector's panes on the sample's first texture and first sound.
TEST(Screenshots, InspectorPanes)
{
    const QString out = qEnvironmentVariable("QUARN_SHOTS", QStringLiteral("/tmp/shots"));
    QDir().mkpath(out);
    const std::string sample = qEnvironmentVariable("QUARN_SAMPLE").toStdString();
    ASSERT_FALSE(sample.empty()) << "set QUARN_SAMPLE to the sample archive";
    const ArchivePtr archive = openArchive(sample).archive;
    ASSERT_NE(archive, nullptr);
    InspectedEntry texture, sound;
    std::vector<const DirectoryNode *> nodes{&archive->tree().root()};
    while (!nodes.empty()) {
        const DirectoryNode *node = nodes.back();
        nodes.pop_back();
        for (const EntryRecord &entry : node->entries()) {
            if (!texture.isValid() && entry.typeTag.view() == "DTX")
                texture = {archive, entry, entryCaption(entry), {}};
            if (!sound.isValid() && entry.typeTag.view() == "WAV")
                sound = {archive, entry, entryCaption(entry), {}};
        }
        for (int i = 0; i < node->childCount(); ++i)
            nodes.push_back(node->child(i));
    }
    ASSERT_TRUE(texture.isValid() && sound.isValid());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *picture = new PicturePane;
    auto *waveform = new SoundPane;
    layout->addWidget(picture, 3);
    layout->addWidget(waveform, 1);
    window.resize(1000, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture->showEntry(texture);
    waveform->showEntry(sound);
    ASSERT_TRUE(waitFor([&] { return !picture->isLoading() && !waveform->isMeasuring(); }));
    picture->zoomIn();
    picture->zoomIn();
    QTest::mouseMove(picture->view(), picture->view()->rect().center());
    waveform->seek(waveform->durationMs() / 3);
    QTest::qWait(200); // let the window system draw what was asked of it
    QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/9-inspector-panes.png");
    window.grab().save(out + "/9-inspector-panes-window.png");
}
