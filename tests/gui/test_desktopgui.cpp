// Saving pictures from the window, and the ways an archive gets opened
// besides the open dialog: the command line and a drop.

#include "archive/openarchive.h"
#include "archive/directorytree.h"
#include "tests/support/guisupport.h"
#include "tests/support/testsupport.h"
#include "ui/filechooser.h"
#include "ui/filelistmodel.h"
#include "ui/mainwindow.h"
#include "ui/picturesaver.h"
#include "ui/previewwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <sstream>

#include <filesystem>
#include <regex>

using namespace quarn;
using namespace quarn::test;
using rezwriter::DirLayout;
namespace fs = std::filesystem;

namespace {

// Drives a real main window through saving a texture as PNG and through opening archives by
// command line and drop, then runs the built program and this test binary as child processes. The
// fixture writes a small archive, shows the window and keeps both for the test. Dialogs, menus and
// message boxes block whoever opens them, so a test arms the answer first and then triggers the
// action. Saves end later on a signal, which a spy created beforehand catches. The picture here
// has two pixels, so its decoded colours can be compared byte for byte.
std::string twoPixels()
{
    std::array<std::uint32_t, 256> palette{};
    // Pixel value 1 looks up FF 80 00 and pixel value 2 looks up 00 40 C0, so the saved picture
    // must decode to exactly those six bytes.
    palette[1] = 0xFF8000;
    palette[2] = 0x0040C0;
    return rezwriter::makeDtx(2, 1, palette, "\x01\x02");
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the tests address the texture as row 0 and the sound as row 1 of the
        // root's first child.
        const DirLayout layout{"", {}, {DirLayout{"textures", {{"sky", "DTX", twoPixels()}, {"door", "WAV", "w"}}, {}}}};
        archive = dir.write("quarn.rez", rezwriter::buildArchive(layout));
        window = std::make_unique<MainWindow>();
        window->show();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a
        // window that never appeared or with controls that were not looked up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        c = controlsOf(*window);
    }

    // Answers the save dialog as a user would: records the name it proposes
    // and saves there (or at `elsewhere`).
    void answerSaveDialog(QString &proposed, const QString &elsewhere = {})
    {
        // The dialog opens after this function has returned. So elsewhere is copied, since the
        // default argument is a temporary, while proposed is held by reference and must be a
        // variable that outlives the dialog.
        FileChooser::answerNextWith([&proposed, elsewhere](QFileDialog &dialog) {
            EXPECT_EQ(dialog.objectName(), "SavePictureDialog");
            // value(0) gives an empty name when nothing is selected, so a missing proposal fails
            // the caller's comparison instead of reading past the list.
            proposed = dialog.selectedFiles().value(0);
            return elsewhere.isEmpty() ? proposed : elsewhere;
        });
    }

    std::string rgbOf(const std::string &png)
    {
        // The rgb format has no header and -depth 8 fixes one byte per colour, so a picture of two
        // pixels comes out as six bytes, whatever compression the PNG uses.
        return runTool(dir, "convert " + shellQuoted(png) + " -depth 8 rgb:-").out;
    }

    // Members are destroyed in reverse order, so the window goes before the folder that holds its
    // archive. Keep dir declared ahead of window.
    TempDir dir;
    std::string archive;
    std::unique_ptr<MainWindow> window;
    Controls c;
};

} // namespace

TEST_F(WindowTest, ListMenuSavesATextureAsPngWhereItsRipWouldGo)
{
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));

    // Not for a sound.
    selectRow(*window, 1);
    ShownMenu shown;
    // Armed before the click because the menu runs inside it; by the time rightClick returns,
    // shown already lists what was enabled and disabled.
    answerNextMenu(QStringLiteral("SavePictureAction"), shown);
    rightClick(c.list, c.listModel->index(1, 0));
    EXPECT_EQ(shown.disabled, QStringList({"SavePictureAction"}));

    // The picture is written on a worker; its end is told.
    QSignalSpy saved(window->findChild<PictureSaver *>(), &PictureSaver::saved);
    selectRow(*window, 0);
    QString proposed;
    answerSaveDialog(proposed);
    answerNextMenu(QStringLiteral("SavePictureAction"), shown);
    rightClick(c.list, c.listModel->index(0, 0));
    // The proposal is the archive's own folder, then the entry's path inside the archive, with the
    // suffix changed to png.
    EXPECT_EQ(proposed.toStdString(), dir.file("textures/sky.png"));
    // wait() only notices a signal that comes after it is called. If the worker was quick and the
    // count is already 1, waiting would time out, so the count is looked at first.
    ASSERT_TRUE(saved.count() == 1 || saved.wait());
    // The length is given because the bytes include zeros: built from the literal alone, the
    // string would end after FF 80.
    EXPECT_EQ(rgbOf(dir.file("textures/sky.png")), std::string("\xFF\x80\x00\x00\x40\xC0", 6));
    EXPECT_EQ(window->statusText().toStdString(), "Saved " + dir.file("textures/sky.png"));

    // Again: the file is there now, and replacing it is confirmed.
    answerSaveDialog(proposed, QString::fromStdString(dir.file("textures/sky.png")));
    answerNextMenu(QStringLiteral("SavePictureAction"), shown);
    rightClick(c.list, c.listModel->index(0, 0));
    ASSERT_TRUE(saved.count() == 2 || saved.wait());
    EXPECT_EQ(rgbOf(dir.file("textures/sky.png")), std::string("\xFF\x80\x00\x00\x40\xC0", 6));
}

TEST_F(WindowTest, APictureThatCannotBeSavedIsToldInTheSystemsWords)
{
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    selectRow(*window, 0);
    // A plain file stands where the path needs a folder, so the system refuses plain/sky.png with
    // its "not a directory" error for any user, which missing permissions would not do for root.
    dir.write("plain", "a file where a folder should be");
    QString proposed;
    answerSaveDialog(proposed, QString::fromStdString(dir.file("plain/sky.png")));
    ShownBox report;
    QSignalSpy saved(window->findChild<PictureSaver *>(), &PictureSaver::saved);
    ShownMenu shown;
    answerNextMenu(QStringLiteral("SavePictureAction"), shown);
    rightClick(c.list, c.listModel->index(0, 0));
    // The click only starts the save. The report comes once the event loop runs again, inside
    // waitFor, so arming the answer here is still in time.
    dismissNextMessageBox(report);
    ASSERT_TRUE(waitFor([&] { return !report.text.isEmpty(); }));
    EXPECT_EQ(report.objectName, "ErrorReport");
    EXPECT_EQ(report.text, "Not a directory.");
    // A failed save must not also announce success, or the window would tell of a file that does
    // not exist.
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(WindowTest, PreviewWindowSavesThePictureItShows)
{
    window->activateWindow();
    openThroughDialog(*window, archive);
    ASSERT_TRUE(listDirectory(*window, window->archives()->tree().root().child(0)));
    c.list->setFocus();
    ASSERT_TRUE(previewRow(*window, 0));
    ASSERT_TRUE(c.preview->isVisible());
    QString proposed;
    answerSaveDialog(proposed, QString::fromStdString(dir.file("chosen.png")));
    ShownMenu shown;
    answerNextMenu(QStringLiteral("SavePreviewAction"), shown);
    QSignalSpy saved(window->findChild<PictureSaver *>(), &PictureSaver::saved);
    const QPoint at = c.preview->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, c.preview->mapToGlobal(at));
    // sendEvent delivers at once and returns after the menu has closed, so shown and proposed can
    // be checked right away; only the writing itself is waited for.
    QApplication::sendEvent(c.preview, &rightClick);
    EXPECT_EQ(shown.objectName, "PreviewMenu");
    EXPECT_EQ(shown.enabled, QStringList({"SavePreviewAction"}));
    // The preview proposes the same place as the list does, although the answer then saves to
    // chosen.png instead.
    EXPECT_EQ(proposed.toStdString(), dir.file("textures/sky.png"));
    ASSERT_TRUE(saved.count() == 1 || saved.wait());
    EXPECT_EQ(rgbOf(dir.file("chosen.png")), std::string("\xFF\x80\x00\x00\x40\xC0", 6));
}

namespace {

// The lines of `text` the program wrote itself, not Qt's platform plugin.
std::string ourLines(const std::string &text)
{
    std::string ours;
    std::istringstream lines(text);
    // getline drops the line end, so each kept line gets one back: "noise\nquarnrip: a" becomes
    // "quarnrip: a\n".
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("quarnrip: "))
            ours += line + "\n";
    return ours;
}

} // namespace

TEST_F(WindowTest, CommandLineOpensAsTheDialogWould)
{
    // A path relative to the current folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path()));
    window->openLater({QStringLiteral("quarn.rez")});
    // Put back before the event loop runs. A name that was still relative when the archive is
    // opened would then be looked up in the wrong folder, so openLater has to resolve it before it
    // returns.
    QDir::setCurrent(before);
    ASSERT_TRUE(waitFor([&] { return window->archives() != nullptr; }));
    EXPECT_EQ(window->archives()->base().path(), archive);
    EXPECT_TRUE(c.ripButton->isEnabled());

    // Each trouble names its file, in the window and in one line on standard
    // error (escaped there: a name can hold control characters).
    const std::string missing = dir.file("missing\x1b[2J.rez");
    // The box shows the name as it is, while standard error gets the escape byte 0x1B as the octal
    // text \033, so a terminal does not act on it. big.rez is only named in the table; it is made
    // below.
    const struct {
        std::string path;
        const char *caption;
        std::string text, standardError;
    } troubles[] = {
        {dir.write("text.rez", "This is no archive at all."), "Error", "That is not a Quarn Rez file!",
         "quarnrip: " + dir.file("text.rez") + ": That is not a Quarn Rez file!\n"},
        {missing, "Wendrik's Quarn Ripper", "File not found: " + missing + ".",
         "quarnrip: File not found: " + dir.file("missing\\033[2J.rez") + ".\n"},
        {dir.file("big.rez"), "Wendrik's Quarn Ripper",
         "This archive is larger than 2 GiB, which REZ archives cannot be.",
         "quarnrip: " + dir.file("big.rez") + ": This archive is larger than 2 GiB, which REZ archives cannot be.\n"},
    };
    // Past what a REZ archive's positions reach, though it starts as one.
    std::filesystem::copy_file(archive, dir.file("big.rez"));
    // 2^31 is 2147483648, one more than the largest signed 32-bit number. The wide type keeps the
    // shift from overflowing int. Growing the file leaves its beginning a valid archive, so only
    // the length can be the reason to refuse it.
    std::filesystem::resize_file(dir.file("big.rez"), std::uintmax_t(1) << 31);
    for (const auto &t : troubles) {
        // Fresh for each file: a caption left from the one before would end the wait below at
        // once.
        ShownBox shown;
        dismissNextMessageBox(shown);
        // The wait belongs inside the captured part, because openLater returns before the trouble
        // has been told. The assertion in the lambda leaves only the lambda, so the checks after
        // it still run.
        const std::string told = standardErrorOf(dir, [&] {
            window->openLater({QString::fromStdString(t.path)});
            ASSERT_TRUE(waitFor([&] { return !shown.caption.isEmpty(); })) << t.path;
        });
        EXPECT_EQ(shown.caption, t.caption);
        EXPECT_EQ(shown.text.toStdString(), t.text);
        EXPECT_EQ(ourLines(told), t.standardError);
        // A failed open leaves the archive that was open before in place.
        EXPECT_EQ(window->archives()->base().path(), archive);
    }
    // Opened from the window, nothing goes to standard error.
    ShownBox shown;
    dismissNextMessageBox(shown);
    EXPECT_EQ(ourLines(standardErrorOf(dir, [&] { openThroughDialog(*window, missing); })), "");
    EXPECT_EQ(shown.text.toStdString(), "File not found: " + missing + ".");
}

TEST_F(WindowTest, DroppingAFileOpensIt)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(archive))});
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // The events are sent by hand, so the drop would arrive even after a refused enter. A real
    // drag needs this acceptance, hence its own check.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    ASSERT_NE(window->archives(), nullptr);
    EXPECT_EQ(window->archives()->base().path(), archive);

    // Something that is not a local file is not taken, alone or among files.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/quarn.rez"))});
    QMimeData mixed;
    mixed.setUrls({QUrl::fromLocalFile(QString::fromStdString(archive)), QUrl(QStringLiteral("https://example.org/a.rez"))});
    for (QMimeData *data : {&web, &mixed}) {
        QDragEnterEvent refused(QPoint(300, 200), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Starts out refused, so an accepted event can only be the window's doing.
        refused.setAccepted(false);
        QApplication::sendEvent(window.get(), &refused);
        EXPECT_FALSE(refused.isAccepted());
    }
}

TEST(TemporaryFolderTest, PicturesAreSavedInTheTestsFolderWhateverTmpdirSays)
{
    // The saving tests once left a picture in the folder they were run
    // from: a relative TMPDIR gave their temporary folder a relative name,
    // which a file dialog takes from its own folder. Run them so, from a
    // folder of their own, and look at what they leave there.
    TempDir dir;
    fs::create_directories(dir.file("run/tmp"));
    // Beside run and not in it, so that nothing put there shows up in the listing at the end.
    fs::create_directories(dir.file("xdg"));
    // Qt expects the runtime folder to be open to its owner alone and warns otherwise.
    fs::permissions(dir.file("xdg"), fs::perms::owner_all);
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // The filter must match a test's full name from its start. It picks the saving tests of
    // WindowTest but not this one, whose suite has another name, so the binary does not start
    // itself without end.
    const ToolRun run = runTool(dir, "cd run && TMPDIR=tmp XDG_RUNTIME_DIR=" + shellQuoted(dir.file("xdg")) + " "
                                         + shellQuoted(self) + " --gtest_filter='WindowTest.*Save*'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ]"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("[  FAILED  ]"), std::string::npos) << run.out;
    // Only the empty tmp folder may remain: no picture, and no temporary folder left behind in it.
    EXPECT_EQ(filesUnder(dir.file("run")), std::vector<std::string>{dir.file("run/tmp")});
}

TEST(CommandLineTest, HelpAndVersionNeedNoDisplay)
{
    TempDir dir;
    const std::string quarnrip = QUARNRIP_PATH;
    ASSERT_TRUE(fs::exists(quarnrip)) << quarnrip;
    const struct {
        const char *options;
        std::regex output;
    } cases[] = {
        {"--help", std::regex("Usage: .*quarnrip \\[options\\] \\[ARCHIVE...\\]\n[\\s\\S]*-v, --version[\\s\\S]*")},
        {"-h", std::regex("Usage: .*quarnrip [\\s\\S]*")},
        {"--version", std::regex("Wendrik's Quarn Ripper [0-9]+\\.[0-9]+\n")},
        {"-platform offscreen --version", std::regex("Wendrik's Quarn Ripper [0-9]+\\.[0-9]+\n")},
    };
    for (const auto &c : cases) {
        // QT_QPA_PLATFORM is removed as well, since a value inherited from the test run could
        // supply a platform that needs no display and hide a failure.
        const ToolRun run = runTool(dir, "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " + shellQuoted(quarnrip)
                                             + " " + c.options);
        EXPECT_EQ(run.status, 0) << c.options << ": " << run.err;
        // regex_match takes the whole output, so a stray line fails. [\s\S]* is used where text
        // runs over several lines, as a dot stops at a line end.
        EXPECT_TRUE(std::regex_match(run.out, c.output)) << c.options << ": " << run.out;
    }
    // A wrong option is told in a line, with or without a display.
    const struct {
        const char *options;
        const char *err;
    } wrong[] = {
        {"--version --vs", "quarnrip: Unknown option 'vs'.\nTry 'quarnrip --help'.\n"},
        {"-platform", "quarnrip: Missing value after '-platform'.\nTry 'quarnrip --help'.\n"},
    };
    for (const auto &c : wrong)
        for (const char *display : {"env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY", "env QT_QPA_PLATFORM=offscreen"}) {
            const ToolRun run = runTool(dir, std::string(display) + " " + shellQuoted(quarnrip) + " " + c.options);
            EXPECT_EQ(run.status, 64) << display << " " << c.options;
            EXPECT_EQ(run.err, c.err) << display << " " << c.options;
            EXPECT_EQ(run.out, "") << display << " " << c.options;
        }
}
