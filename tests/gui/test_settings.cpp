// What the window remembers between runs, and where its windows go.

#include "archive/openarchive.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/findwindow.h"
#include "ui/mainwindow.h"
#include "ui/settings.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// Drives real main windows, with Google Test for the checks and Qt Test for the waiting, to see
// what one window leaves behind for the next. Most tests open a window, change something, close
// and destroy it, then build a second and compare, so the settings file is the state the two
// share. Two tests point XDG_CONFIG_HOME elsewhere for a while and afterwards write back the value
// they read. Menus are answered by a handler that has to be armed before the signal or click that
// pops them up. The table of placements needs no window, since it calls placeBeside() with plain
// rectangles.
std::unique_ptr<MainWindow> shownWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// Chooses the `index`-th recent archive of the open button's menu (which
// offers other commands first while an archive is open), as a click would;
// a menu without it fails the test, and is closed.
void chooseRecent(MainWindow &window, int index)
{
    // Armed before the signal below is emitted, because the handler has to be waiting when the
    // menu appears. Only actions that carry data count, so index 0 is the first archive whatever
    // commands stand above it.
    answerNextPopupMenu([index](QMenu *menu) {
        QList<QAction *> recent;
        for (QAction *action : menu->actions())
            if (action->data().isValid())
                recent << action;
        // value() gives a null pointer for an index past the end, which turns a short menu into a
        // test failure instead of a crash.
        if (QAction *item = recent.value(index))
            item->trigger();
        else
            ADD_FAILURE() << "the recent menu has no archive " << index;
        menu->close();
    });
    QToolButton *open = controlsOf(window).openButton;
    emit open->customContextMenuRequested(open->rect().center());
}

// Gives the menu's texts from the top down to the rip settings. While nothing is open these are
// the recent archives, or the single placeholder text when there are none. The list is filled by
// the handler, so it is complete only once the emit below has returned.
QStringList recentMenuTexts(MainWindow &window)
{
    QStringList texts;
    answerNextPopupMenu([&texts](QMenu *menu) {
        // What comes before the settings of where rips go, and its separator.
        for (QAction *action : menu->actions()) {
            if (action->objectName() == "RipBesideArchiveAction") {
                // A separator's text is empty, and an empty QString equals a null one, so this
                // finds the separator that the loop has just added. It is then taken off again so
                // that callers compare archive entries alone.
                EXPECT_TRUE(texts.endsWith(QString()));
                texts.removeLast();
                break;
            }
            texts << action->text();
        }
        menu->close();
    });
    QToolButton *open = controlsOf(window).openButton;
    emit open->customContextMenuRequested(open->rect().center());
    return texts;
}

} // namespace

// The inner scope matters: the first window is closed and destroyed before the second is built, so
// what the second one shows can only come from what was stored.
TEST(SettingsTest, WhatTheUserSetIsThereAfterARestart)
{
    TempDir dir;
    const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {{"a", "DAT", "x"}}, {}}));
    const std::string gone = dir.write("gone.rez", rezwriter::buildArchive(DirLayout{"", {{"b", "DAT", "y"}}, {}}));
    {
        auto window = shownWindow();
        // The order decides the indexes used below: the archive opened last is the newest, so
        // gone.rez ends up at 1 and quarn.rez at 0.
        openThroughDialog(*window, gone);
        openThroughDialog(*window, archive);
        ASSERT_NE(window->archives(), nullptr);
        ASSERT_EQ(window->archives()->base().path(), archive);
        window->setGeometry(20, 30, 600, 420);
        window->findChild<QSplitter *>(QStringLiteral("Splitter1"))->setSizes({150, 450});
        controlsOf(*window).list->header()->resizeSection(0, 300);
        FindWindow *find = window->findWindow();
        find->resize(500, 300);
        // The find window is resized and switched without being shown, so its state must be kept
        // even if the user never sees it in that run.
        find->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->setChecked(true);
        window->close();
    }
    // Removed only after the first run has ended, so the stored list still names a file that no
    // longer exists.
    fs::remove(gone);
    auto window = shownWindow();
    EXPECT_EQ(window->geometry(), QRect(20, 30, 600, 420));
    EXPECT_EQ(window->findChild<QSplitter *>(QStringLiteral("Splitter1"))->sizes().value(0), 150);
    EXPECT_EQ(controlsOf(*window).list->header()->sectionSize(0), 300);
    FindWindow *find = window->findWindow();
    EXPECT_EQ(find->size(), QSize(500, 300));
    EXPECT_TRUE(find->findChild<QAction *>(QStringLiteral("ThumbnailsAction"))->isChecked());

    // The newest first; one that is gone is told and dropped.
    EXPECT_EQ(recentMenuTexts(*window),
              QStringList({QString::fromStdString(archive), QString::fromStdString(gone)}));
    // Index 1 is gone.rez. Choosing it must open nothing and take it off the list, which moves no
    // other entry: quarn.rez is still index 0 below.
    chooseRecent(*window, 1);
    EXPECT_EQ(window->statusText(), QString::fromStdString(gone) + " is no longer there");
    EXPECT_EQ(window->archives(), nullptr);
    EXPECT_EQ(recentMenuTexts(*window), QStringList({QString::fromStdString(archive)}));
    chooseRecent(*window, 0);
    ASSERT_TRUE(waitFor([&] { return window->archives() != nullptr; }));
    EXPECT_EQ(window->archives()->base().path(), archive);
}

// One recent entry can stand for a stack of several paths, and a file name may itself contain a
// newline. Both are stored here, to show that such a newline is not taken for the gap between two
// paths.
TEST(SettingsTest, RecentArchivesKeepEveryPathWhole)
{
    TempDir dir;
    const std::string layout = rezwriter::buildArchive(DirLayout{"", {{"a", "DAT", "x"}}, {}});
    const std::string odd = dir.write("two\nlines.rez", layout);
    const std::string archiveAlone = dir.write("alone.rez", layout);
    const QStringList stack{QString::fromStdString(dir.write("base.rez", layout)),
                            QString::fromStdString(dir.write("mod\n.rez", layout))};
    {
        auto window = shownWindow();
        window->openArchives(stack);
        ASSERT_NE(window->archives(), nullptr);
        openThroughDialog(*window, odd);
        ASSERT_NE(window->archives(), nullptr);
        window->close();
    }
    auto window = shownWindow();
    // Read through a Settings object of its own, so that the stored entries are compared and not
    // just the menu's texts. The single archive was opened last and comes first; the stack follows
    // as one entry.
    EXPECT_EQ(Settings::pathsOf(Settings().recentArchives().value(0)), QStringList({QString::fromStdString(odd)}));
    EXPECT_EQ(Settings::pathsOf(Settings().recentArchives().value(1)), stack);
    chooseRecent(*window, 0);
    ASSERT_TRUE(waitFor([&] { return window->archives() != nullptr; })) << window->statusText().toStdString();
    // Had the name been split at its newline, there would be two paths here, neither of them a
    // file.
    EXPECT_EQ(window->archives()->count(), 1);
    EXPECT_EQ(window->archives()->base().path(), odd);
    // Choosing the stack makes it the newest, so the list becomes stack, two-lines. Opening
    // alone.rez next makes it alone, stack, two-lines, which is why the missing file is looked for
    // at index 2.
    chooseRecent(*window, 1);
    // The earlier archive is still open at this moment, so a check for a non-null pointer would
    // pass at once. The count going from 1 to 2 shows that the stack has replaced it.
    ASSERT_TRUE(waitFor([&] { return window->archives()->count() == 2; })) << window->statusText().toStdString();

    // Once gone, it is told by its whole path.
    window->openArchive(QString::fromStdString(archiveAlone));
    fs::remove(odd);
    chooseRecent(*window, 2); // after alone.rez and the stack
    EXPECT_EQ(window->statusText(), QString::fromStdString(odd) + " is no longer there");

    // A stack written by an earlier version, its paths parted by newlines.
    EXPECT_EQ(Settings::pathsOf(QStringLiteral("/no/such/base.rez\n/no/such/mod.rez")),
              QStringList({"/no/such/base.rez", "/no/such/mod.rez"}));
}

// Takes three runs: the first creates the file, the second saves over it after its mode was set,
// and the third reads it back.
TEST(SettingsTest, ASaveKeepsTheModeTheUserGaveTheFile)
{
    {
        auto window = shownWindow();
        window->close();
    }
    const std::string ini = Settings::fileName().toStdString();
    ASSERT_TRUE(fs::is_regular_file(ini));
    // fs::permissions() replaces the whole mode by default, so group and others are left with no
    // access. A save that put a new file in place with default permissions would show up as a
    // difference below.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write);
    {
        auto window = shownWindow();
        // Gives the second run something new to store. The size seen by the third window proves
        // that a save really took place, without which an unchanged mode would mean nothing.
        window->resize(600, 420);
        window->close();
    }
    EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(shownWindow()->size(), QSize(600, 420));
}

// Two bad places are tried: a settings file full of broken bytes, and a config home that is a
// plain file, under which no folder can be made. In both the window must start with its default
// size and no recent archives, and still close.
TEST(SettingsTest, AFileThatCannotBeReadOrWrittenChangesNothing)
{
    TempDir dir;
    const QString damaged = QString::fromStdString(dir.file("damaged"));
    const QString underAFile = QString::fromStdString(dir.write("plain", "a file, not a folder"));
    fs::create_directories(dir.file("damaged/quarnrip"));
    // A NUL among the bytes, so the length is the array's.
    const char damagedBytes[] = "[main]\ngeometry=\"\\x01\x00\xff=\n[[[";
    // The length is given because a plain C string would end at the NUL. The 1 taken off is the
    // terminator that the compiler adds to the literal.
    dir.write("damaged/quarnrip/quarnrip.ini", std::string(damagedBytes, sizeof damagedBytes - 1));
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    for (const QString &home : {damaged, underAFile}) {
        // Set before the window is built, so that it looks for its settings there from the start.
        qputenv("XDG_CONFIG_HOME", home.toUtf8());
        auto window = shownWindow();
        EXPECT_EQ(window->size(), QSize(549, 402)) << home.toStdString();
        EXPECT_EQ(recentMenuTexts(*window), QStringList({"No Recent Archives"})) << home.toStdString();
        window->close();
        // A save that cannot succeed must not keep the window open.
        EXPECT_FALSE(window->isVisible()) << home.toStdString();
    }
    qputenv("XDG_CONFIG_HOME", before);
}

namespace {

// What the process writes to standard error while it lives.
class CapturedStandardError {
public:
    // Keeps a duplicate of descriptor 2, then makes 2 refer to the file. The duplicate is taken in
    // the initialiser list, before the body replaces the original.
    explicit CapturedStandardError(const std::string &file)
        : m_file(file)
        , m_saved(::dup(2))
    {
        // Text still buffered from before belongs to the old standard error, and would otherwise
        // end up in the file.
        std::fflush(stderr);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Puts standard error back even when a failed ASSERT leaves the test before text() is called.
    ~CapturedStandardError() { restore(); }
    // Ends the capture before reading, so the file is complete. Anything written afterwards goes
    // to the real standard error again.
    std::string text()
    {
        restore();
        return readFile(m_file);
    }

private:
    // Runs at most once in effect: m_saved becomes -1 when the duplicate is closed, so the
    // destructor does nothing after text(). The flush has to come while 2 is still the file, or
    // the last buffered text would miss it.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(std::exchange(m_saved, -1));
    }

    std::string m_file;
    // The duplicate of the original standard error, owned by this object until it is put back; -1
    // from then on.
    int m_saved;
};

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa", at 0 and at 1.
int countOf(const std::string &text, const std::string &part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(SettingsTest, ALinkPipeOrFolderAtItsPathIsLeftAlone)
{
    // What stands at the settings file's path, and what it must still be
    // after the window has started, opened an archive and quit.
    const struct {
        const char *name;
        std::function<void(const TempDir &dir, const std::string &ini)> make;
        // Called after the window is destroyed, so it also sees what the save on closing did.
        std::function<void(const TempDir &dir, const std::string &ini)> check;
        // The middle part of the expected message, between the file's path and "; going on without
        // it".
        const char *told;
    } cases[] = {
        {"a link to a file of the user's",
         [](const TempDir &dir, const std::string &ini) {
             fs::create_symlink(dir.write("notes.txt", "my own notes\n"), ini);
         },
         [](const TempDir &dir, const std::string &ini) {
             EXPECT_TRUE(fs::is_symlink(ini));
             EXPECT_EQ(readFile(dir.file("notes.txt")), "my own notes\n");
         },
         "is a symbolic link, which is left alone"},
        {"a link to nowhere",
         [](const TempDir &dir, const std::string &ini) { fs::create_symlink(dir.file("nowhere"), ini); },
         [](const TempDir &dir, const std::string &ini) {
             EXPECT_TRUE(fs::is_symlink(ini));
             // fs::exists() follows links, but here it is asked about the target itself: writing
             // through the link would have created it.
             EXPECT_FALSE(fs::exists(dir.file("nowhere")));
         },
         "is a symbolic link, which is left alone"},
        {"a named pipe", [](const TempDir &, const std::string &ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); },
         [](const TempDir &, const std::string &ini) { EXPECT_TRUE(fs::is_fifo(ini)); },
         "is not a regular file, and is left alone"},
        {"a folder", [](const TempDir &, const std::string &ini) { fs::create_directory(ini); },
         [](const TempDir &, const std::string &ini) {
             EXPECT_TRUE(fs::is_directory(ini));
             EXPECT_TRUE(fs::is_empty(ini));
         },
         "is not a regular file, and is left alone"},
    };
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {{"a", "DAT", "x"}}, {}}));
        fs::create_directories(dir.file("config/quarnrip"));
        const std::string ini = dir.file("config/quarnrip/quarnrip.ini");
        c.make(dir, ini);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));
        // Starts before the window does and is read after the window is gone, so messages from
        // starting, opening an archive and closing are all caught.
        CapturedStandardError err(dir.file("stderr.txt"));
        {
            auto window = shownWindow();
            EXPECT_EQ(window->size(), QSize(549, 402));
            EXPECT_EQ(recentMenuTexts(*window), QStringList({"No Recent Archives"}));
            openThroughDialog(*window, archive);
            ASSERT_NE(window->archives(), nullptr);
            window->close();
        }
        const std::string told = err.text();
        c.check(dir, ini);
        // Both loading and saving meet the same obstacle, yet the user is to be told once, not
        // once for each attempt.
        EXPECT_EQ(countOf(told, "quarnrip: the settings file"), 1) << told;
        EXPECT_NE(told.find("quarnrip: the settings file " + ini + " " + c.told + "; going on without it\n"),
                  std::string::npos)
            << told;
        // Nothing else was made beside it.
        EXPECT_EQ(filesUnder(dir.file("config/quarnrip")), std::vector<std::string>{ini});
    }
    qputenv("XDG_CONFIG_HOME", before);
}

// Only the position may be corrected: the stored point is far outside the screen, while the size
// must come back unchanged.
TEST(SettingsTest, AWindowLeftOffEveryScreenComesBack)
{
    {
        auto window = shownWindow();
        window->move(5000, 4000);
        window->close();
    }
    auto window = shownWindow();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(window->frameGeometry())) << window->frameGeometry().x();
    EXPECT_EQ(window->size(), QSize(549, 402));
}

// Works on rectangles given as x, y, width, height. With the main window at x 400 and 300 wide on
// a screen of 1000, there is 400 free on the left and 300 on the right; the left is larger, so a
// window 300 wide goes to 400 - 300 = 100.
TEST(WindowPlacementTest, BesideTheMainWindowNeverOverIt)
{
    const QRect screen(0, 0, 1000, 800);
    const struct {
        const char *name;
        QRect main;
        QSize find;
        // Where nothing fits, width gives way first: with 350 free on the left and 250 on the
        // right, a width of 400 becomes 350. With only 100 on each side it stays 400 and overlaps,
        // at 1000 - 400 = 600. Height is kept on the screen as well: 200 high at y 700 moves up to
        // 800 - 200 = 600.
        QRect placed;
    } cases[] = {
        {"room on the right only", QRect(10, 100, 400, 300), QSize(300, 200), QRect(410, 100, 300, 200)},
        {"room on the left only", QRect(600, 100, 390, 300), QSize(300, 200), QRect(300, 100, 300, 200)},
        {"room on both sides: the larger", QRect(400, 50, 300, 300), QSize(300, 200), QRect(100, 50, 300, 200)},
        {"room on neither: narrowed to the larger side", QRect(350, 0, 400, 300), QSize(400, 200),
         QRect(0, 0, 350, 200)},
        {"... unless it would be too narrow: over the main window at its edge", QRect(100, 0, 800, 300),
         QSize(400, 200), QRect(600, 0, 400, 200)},
        {"low on the screen: kept on it", QRect(10, 700, 400, 100), QSize(300, 200), QRect(410, 600, 300, 200)},
        {"larger than the screen: narrowed beside it, cut to its height", QRect(10, 0, 400, 100), QSize(1200, 900),
         QRect(410, 0, 590, 800)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(placeBeside(c.main, screen, c.find), c.placed) << c.name;

    // A screen not at the origin.
    EXPECT_EQ(placeBeside(QRect(1100, 10, 200, 200), QRect(1000, 0, 800, 600), QSize(300, 100)),
              QRect(1300, 10, 300, 100));
}

TEST(WindowPlacementTest, FindWindowOpensBesideTheMainWindow)
{
    auto window = shownWindow();
    // Narrow and at the left edge, so that the free space lies on the right.
    window->setGeometry(0, 0, 100, 300);
    // A window system may apply a new geometry later, and the find window is placed by where the
    // main window is, so this has to settle first.
    ASSERT_TRUE(waitFor([&] { return window->geometry() == QRect(0, 0, 100, 300); }));
    FindWindow *find = window->findWindow();
    find->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
    // The offscreen platform's frames are a guess of its own: the windows themselves.
    EXPECT_FALSE(find->geometry().intersects(window->geometry())) << find->geometry().x();
    // QRect::right() is the last column inside, 99 for this window, so a find window starting
    // right at 100 passes.
    EXPECT_GT(find->geometry().left(), window->geometry().right());
    EXPECT_EQ(find->screen(), window->screen());
}

TEST(SettingsTest, TreeMenuOffersTheRecentArchivesBeforeAnythingIsOpen)
{
    TempDir dir;
    const std::string archive = dir.write("quarn.rez", rezwriter::buildArchive(DirLayout{"", {{"a", "DAT", "x"}}, {}}));
    {
        auto window = shownWindow();
        openThroughDialog(*window, archive);
        ASSERT_NE(window->archives(), nullptr);
        window->close();
    }
    auto window = shownWindow();
    QStringList offered;
    answerNextPopupMenu([&offered](QMenu *menu) {
        // The archives sit in a submenu here, so the texts are gathered one level down, from every
        // action that has a menu.
        for (QAction *action : menu->actions())
            if (action->menu())
                for (QAction *item : action->menu()->actions())
                    offered << item->text();
        menu->close();
    });
    // An invalid index stands for no item, since the tree is still empty in this second window.
    rightClick(controlsOf(*window).tree, QModelIndex());
    EXPECT_EQ(offered, QStringList({QString::fromStdString(archive)}));
}
