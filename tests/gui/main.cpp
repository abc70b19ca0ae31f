// Runs the GUI tests inside the program's own application object, so that
// exceptions leaving handlers reach the same error report as in the program.

#include "tests/support/guisupport.h"
#include "ui/application.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

class DropUnansweredPolls : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { quarn::test::dropUnansweredPolls(); }
};

// Each test starts with no settings of the window's, and leaves none to
// the user's own.
class FreshSettings : public ::testing::EmptyTestEventListener {
public:
    explicit FreshSettings(std::filesystem::path base)
        : m_base(std::move(base))
    {
    }

private:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        std::filesystem::remove_all(m_base);
        std::filesystem::create_directories(m_base);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_base.string()));
    }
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
    std::error_code noTemporaryFolder;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(noTemporaryFolder);
    if (!noTemporaryFolder)
        qputenv("TMPDIR", QByteArray::fromStdString(std::filesystem::absolute(tmp).string()));
    quarn::RipperApplication app(argc, argv);
    // The texts the tests pin group numbers as English does, whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropUnansweredPolls);
    if (!noTemporaryFolder) {
        const std::filesystem::path settings =
            std::filesystem::absolute(tmp) / ("quarnrip-gui-tests-" + std::to_string(QCoreApplication::applicationPid()));
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings(settings));
    }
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
