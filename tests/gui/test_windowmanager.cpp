// What a real window manager does to the program: its close of the main
// window and of the rip's progress, keys typed by the desktop, where it puts
// the Find window. Run on an X server of their own under openbox by
// tests/desktop/with_openbox.sh; the requests are sent as a user's desktop
// sends them (wmctrl, xdotool), never by calling the window's own methods.

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"
#include "ui/previewwindow.h"

#include <QAction>
#include <QDialog>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// Runs a desktop tool to its end; what it asks of the window manager then
// reaches the program through its event loop.
void desktop(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    ASSERT_TRUE(process.waitForFinished(10000)) << tool.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
}

QString windowId(const QWidget *window)
{
    return QStringLiteral("0x%1").arg(window->winId(), 0, 16);
}

// The window manager's close of `window`, as its title bar's close button
// sends it (WM_DELETE_WINDOW).
void closeByWindowManager(const QWidget *window)
{
    desktop(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), windowId(window)});
}

// `window` made active by the window manager, then keys typed into it.
void typeInto(const QWidget *window, const QString &keys)
{
    desktop(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), windowId(window)});
    ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); })) << "never became active";
    desktop(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager: run under tests/desktop/with_openbox.sh";
    }

    // A window that has begun the rip of an archive of many small files,
    // long enough to be asked about; its progress is on the screen.
    void startLongRip()
    {
        DirLayout layout{"", {}, {}};
        for (int d = 0; d < Folders; ++d) {
            DirLayout folder{"d" + std::to_string(d), {}, {}};
            for (int i = 0; i < FilesInAFolder; ++i)
                folder.files.push_back({"f" + std::to_string(i), "DAT", "sixteen bytes..."});
            layout.dirs.push_back(std::move(folder));
        }
        window = std::make_unique<MainWindow>();
        window->openArchive(QString::fromStdString(dir.write("many.rez", rezwriter::buildArchive(layout))));
        ASSERT_TRUE(window->archives());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        finished = std::make_unique<QSignalSpy>(window.get(), &MainWindow::bulkRipFinished);
        window->ripDirectory(&window->archives()->tree().root());
        progress = window->findChild<QProgressDialog *>(QStringLiteral("RipProgress"));
        ASSERT_NE(progress, nullptr);
        ASSERT_TRUE(waitFor([&] { return progress->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(progress));
    }

    // Asks as `ask` does, answers the question named `name` with Go On, and
    // confirms that the rip and its progress go on. What it asked.
    ShownBox goOnWhenAsked(const QString &name, const std::function<void()> &ask)
    {
        ShownBox question;
        clickInNextMessageBox(name, QStringLiteral("Go On"), question);
        ask();
        EXPECT_TRUE(waitFor([&] { return !question.text.isEmpty(); })) << "no question";
        EXPECT_TRUE(window->isRipping()) << "the rip ended too soon to tell";
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(progress && progress->isVisible());
        return question;
    }

    static constexpr int Folders = 100;
    static constexpr int FilesInAFolder = 6000;

    TempDir dir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> finished;
    QPointer<QProgressDialog> progress;
};

TEST_F(WindowManagerTest, ClosingTheMainWindowOrQuittingDuringARipAsksFirst)
{
    startLongRip();
    if (HasFatalFailure())
        return;

    // The close button of the main window's frame, and Ctrl+Q typed into
    // the progress: each asks; Go On leaves the rip and the window.
    const struct {
        const char *way;
        std::function<void()> ask;
    } ways[] = {
        {"the window manager's close", [&] { closeByWindowManager(window.get()); }},
        {"Ctrl+Q", [&] { typeInto(progress, QStringLiteral("ctrl+q")); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        EXPECT_EQ(goOnWhenAsked(QStringLiteral("StopRipQuestion"), way.ask).text,
                  "A rip is running. Stop it and quit?");
        if (HasFailure())
            return;
    }

    // Stop and Quit: the rip stops, unreported, and the window goes.
    ShownBox question;
    clickInNextMessageBox(QStringLiteral("StopRipQuestion"), QStringLiteral("Stop and Quit"), question);
    closeByWindowManager(window.get());
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(question.text, "A rip is running. Stop it and quit?");
    EXPECT_FALSE(window->isRipping());
    EXPECT_TRUE(waitFor([&] { return progress.isNull(); }));
    EXPECT_EQ(finished->count(), 0);
}

TEST_F(WindowManagerTest, TheProgressTakesTheKeyboardSoEscStopsTheRip)
{
    startLongRip();
    if (HasFatalFailure())
        return;
    // Shown, it has the keyboard: the Esc a user types next reaches its
    // Cancel button, not the main window.
    ASSERT_TRUE(waitFor([&] { return progress->isActiveWindow(); })) << "the progress never took the keyboard";
    ShownBox report;
    answerNextMessageBox(QStringLiteral("RipReport"), report, [](QMessageBox *box) { box->done(0); });
    desktop(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Escape")});
    ASSERT_TRUE(finished->count() > 0 || finished->wait(30000)) << "still ripping: " << window->isRipping();
    EXPECT_TRUE(report.text.startsWith("The rip was cancelled. ")) << report.text.toStdString();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowManagerTest, ClosingTheProgressAsksBeforeStoppingTheRip)
{
    startLongRip();
    if (HasFatalFailure())
        return;

    // Its frame's close button, then the window manager's key for closing
    // (Esc is its Cancel button's key): Go On, and the rip goes on.
    const struct {
        const char *way;
        std::function<void()> ask;
    } ways[] = {
        {"the window manager's close", [&] { closeByWindowManager(progress); }},
        {"Alt+F4", [&] { typeInto(progress, QStringLiteral("alt+F4")); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        ShownBox question = goOnWhenAsked(QStringLiteral("StopQuestion"), way.ask);
        EXPECT_EQ(question.text, "Stop the rip?");
        question.buttonTexts.sort();
        EXPECT_EQ(question.buttonTexts, QStringList({"Go On", "Stop"}));
        if (HasFailure())
            return;
    }

    // Stop: the rip is cancelled and says so; the window stays.
    ShownBox question;
    clickInNextMessageBox(QStringLiteral("StopQuestion"), QStringLiteral("Stop"), question);
    // The report by its name: a poll for any modal box could take the
    // question for it.
    ShownBox report;
    answerNextMessageBox(QStringLiteral("RipReport"), report, [](QMessageBox *box) { box->done(0); });
    closeByWindowManager(progress);
    ASSERT_TRUE(finished->count() > 0 || finished->wait(30000))
        << "still ripping: " << window->isRipping() << "; asked: " << question.text.toStdString()
        << "; told: " << report.text.toStdString();
    EXPECT_TRUE(report.text.startsWith("The rip was cancelled. ")) << report.text.toStdString();
    EXPECT_FALSE(window->isRipping());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowManagerTest, TheFindWindowOpensBesideTheMainWindow)
{
    const std::string archive =
        dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {{"a", "DAT", "a"}}, {}}));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Room on the right, room on the left, and room on neither side.
    const struct {
        const char *where;
        QRect main;
    } cases[] = {
        {"room on the right", QRect(screen.left() + 20, screen.top() + 40, 500, 500)},
        {"room on the left", QRect(screen.right() - 520, screen.top() + 40, 500, 500)},
        {"room on neither side", QRect(screen.left() + 200, screen.top() + 40, screen.width() - 600, 500)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        MainWindow main;
        main.openArchive(QString::fromStdString(archive));
        main.setGeometry(c.main);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(waitFor([&] { return main.frameGeometry() != main.geometry(); })) << "no frame around it";
        main.findChild<QAction *>(QStringLiteral("FindInArchiveAction"))->trigger();
        FindWindow *find = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *each = qobject_cast<FindWindow *>(top); each && each->isVisible())
                find = each;
        ASSERT_NE(find, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
        // Where the window manager put the frames, once it is done.
        ASSERT_TRUE(waitFor([&] { return !find->frameGeometry().intersects(main.frameGeometry()); }))
            << "the Find window at " << find->frameGeometry().x() << "," << find->frameGeometry().y() << " "
            << find->frameGeometry().width() << "x" << find->frameGeometry().height() << " over the main window at "
            << main.frameGeometry().x() << "," << main.frameGeometry().y() << " " << main.frameGeometry().width()
            << "x" << main.frameGeometry().height();
        EXPECT_TRUE(screen.contains(find->frameGeometry())) << "off the screen";
        find->close();
        main.close();
    }
}

} // namespace

namespace {

// The windows the window manager stacks, bottom first, as it tells a
// desktop's pager.
QStringList stackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QStringList ids;
    for (const QString &word : out.mid(out.indexOf(QLatin1Char('#')) + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QStringLiteral("0x%1").arg(word.trimmed().toULongLong(nullptr, 16), 0, 16);
    return ids;
}

} // namespace

TEST_F(WindowManagerTest, ThePreviewLeavesTheKeyboardToTheListAndItsSaveDialogShowsInFront)
{
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0x3060F0;
    const std::string archive = dir.write(
        "quarn.rez", rezwriter::buildArchive(DirLayout{
                         "", {}, {DirLayout{"textures", {{"sky", "DTX", rezwriter::makeDtx(64, 32, palette, std::string(64 * 32, '\x01'))},
                                                         {"grass", "DTX", rezwriter::makeDtx(16, 16, palette, std::string(256, '\x01'))}},
                                            {}}}}));
    window = std::make_unique<MainWindow>();
    window->openArchive(QString::fromStdString(archive));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const Controls c = controlsOf(*window);
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    // The desktop gives the window the keyboard; the arrow keys the user
    // types preview each texture, and the list keeps the keyboard.
    typeInto(window.get(), QStringLiteral("Tab"));
    c.list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return c.list->hasFocus(); }));
    selectRow(*window, 0);
    ASSERT_TRUE(waitFor([&] { return c.preview->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.preview));
    desktop(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Down")});
    EXPECT_TRUE(waitFor([&] { return c.preview->windowTitle() == "grass"; })) << c.preview->windowTitle().toStdString();
    EXPECT_TRUE(window->isActiveWindow());
    EXPECT_TRUE(c.list->hasFocus());
    EXPECT_FALSE(c.preview->isActiveWindow());

    // Save Picture as PNG from the preview's own menu: its dialog belongs to
    // the preview and the window manager stacks it above it.
    QWidget *dialogShown = nullptr;
    QStringList stacked;
    answerNextModal([&](QWidget *dialog) {
        dialogShown = dialog;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_TRUE(waitFor([&] {
            stacked = stackingOrder();
            return stacked.indexOf(windowId(dialog)) > stacked.indexOf(windowId(c.preview));
        })) << stacked.join(' ').toStdString() << " dialog " << windowId(dialog).toStdString() << " preview "
            << windowId(c.preview).toStdString();
        EXPECT_EQ(dialog->parentWidget(), c.preview);
        static_cast<QDialog *>(dialog)->reject();
    });
    window->findChild<QAction *>(QStringLiteral("SavePreviewAction"))->trigger();
    EXPECT_NE(dialogShown, nullptr);
}
