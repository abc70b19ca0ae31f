// Runs the GUI tests inside the program's own application object, so that
// exceptions leaving handlers reach the same error report as in the program.

#include "tests/support/guisupport.h"
#include "ui/application.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <stdlib.h>

namespace {

class DropUnansweredPolls : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { quarn::test::dropUnansweredPolls(); }
};

// Each test has folders of its own: its settings (none of the user's, and
// none left to them), its temporary folder, its runtime folder and its home. Tests
// that run side by side, or one after another in one run, never meet.
class OwnFolders : public ::testing::EmptyTestEventListener {
public:
    explicit OwnFolders(std::filesystem::path base)
        : m_base(std::move(base))
    {
    }

    // Fresh folders, named in the environment.
    void renew() const
    {
        std::filesystem::remove_all(m_base);
        for (const char *name : {"config", "tmp", "runtime", "home"})
            std::filesystem::create_directories(m_base / name);
        // A home whose listing every machine shows alike: one archive there.
        std::ofstream(m_base / "home" / "quarn-sample.rez") << "not read";
        // The runtime folder must be the user's alone, or Qt refuses it.
        std::filesystem::permissions(m_base / "runtime", std::filesystem::perms::owner_all);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((m_base / "config").string()));
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((m_base / "runtime").string()));
        qputenv("TMPDIR", QByteArray::fromStdString((m_base / "tmp").string()));
        qputenv("HOME", QByteArray::fromStdString((m_base / "home").string()));
    }

private:
    void OnTestStart(const ::testing::TestInfo &) override { renew(); }
    void OnTestProgramEnd(const ::testing::UnitTest &) override { std::filesystem::remove_all(m_base); }

    std::filesystem::path m_base;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every temporary folder is named by its whole path. A relative TMPDIR
    // would give relative ones, which the window's file dialogs take from
    // their own folder, not the current one, and so write outside them.
    std::string base =
        (std::filesystem::absolute(std::filesystem::temp_directory_path()) / "quarnrip-gui-tests-XXXXXX").string();
    if (!::mkdtemp(base.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    auto *folders = new OwnFolders(base);
    folders->renew(); // for the application too, before any test
    quarn::RipperApplication app(argc, argv);
    // The texts the tests pin group numbers as English does, whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropUnansweredPolls);
    ::testing::UnitTest::GetInstance()->listeners().Append(folders);
    quarn::test::watchForUnansweredModals();
    const int status = RUN_ALL_TESTS();
    if (::testing::GTEST_FLAG(filter) == "SoundPlayerChild.Run") {
        // The child that played through a sound server of its own: at exit,
        // Qt 6.4 tears its PulseAudio main loop down in a state libpulse
        // sometimes aborts on. The outcome is told by then, so leave now.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}
