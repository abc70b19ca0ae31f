// Not a test: walks the program through the sample archive and saves
// screenshots for a person to look at. Run by hand under a real or virtual
// display:
//   QUARN_SHOTS=/tmp/shots xvfb-run -a -s '-screen 0 1024x768x24' env QT_QPA_PLATFORM=xcb \
//     env QUARN_SAMPLE=$PWD/build/sample/quarn.rez build/tests/screenshots

#include "preview/rezinfo.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/quarnrip.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

TEST(Screenshots, SampleArchive)
{
    const QString out = qEnvironmentVariable("QUARN_SHOTS", QStringLiteral("/tmp/shots"));
    QDir().mkpath(out);
    const std::string sample = qEnvironmentVariable("QUARN_SAMPLE").toStdString();
    ASSERT_FALSE(sample.empty()) << "set QUARN_SAMPLE to the sample archive";

    TRipperUI window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto shoot = [&](const QString &name) {
        pump(100);
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/" + name + ".png");
    };
    shoot("1-start");
    openThroughDialog(window, sample);
    window.ExpandButtonClick();
    selectNode(window, window.tree().root());
    pump(300);
    shoot("2-root");
    selectNode(window, window.tree().root()->child(1)); // sounds
    pump(300);
    shoot("2-sounds");
    selectNode(window, window.tree().root()->child(0)->child(0)); // textures/walls
    pump(300);
    shoot("2-walls");
    window.ListView->setFocus();
    for (int row = 0; row < window.ListView->model()->rowCount(); ++row) {
        selectRow(window, row);
        pump(400);
        shoot(QStringLiteral("3-walls-row%1").arg(row));
    }
    selectNode(window, window.tree().root()->child(0)->child(1)); // textures/sky
    pump(300);
    window.ListView->setFocus();
    for (int row = 0; row < window.ListView->model()->rowCount(); ++row) {
        selectRow(window, row);
        pump(400);
        shoot(QStringLiteral("4-sky-row%1").arg(row));
    }
    selectNode(window, window.tree().root()->child(2)); // models
    pump(300);
    window.ListView->setFocus();
    selectRow(window, 0);
    pump(400);
    shoot("5-models");
    window.grab().save(out + "/6-window.png");
}
