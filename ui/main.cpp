#include "platform/terminaltext.h"
#include "ui/application.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"

#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(quarn::ApplicationTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARN_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quarn Ripper: browses a Quarn REZ archive, rips its files and previews its DTX textures."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("archive"),
                                 QStringLiteral("The REZ archive to open at start; further archives are loaded over it "
                                                "in the order given, a later one's files replacing an earlier one's."),
                                 QStringLiteral("[ARCHIVE...]"));

    // Qt's own options, for the window's application object: known here so
    // that every option is read before a display is opened.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char *withValue : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
                                  "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(withValue), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *flag : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(flag));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // The window's application object needs a display, but a wrong option,
    // --help and --version must answer without one (help2man runs them where
    // there is none): for them the application object is a QCoreApplication.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "quarnrip: %s\nTry 'quarnrip --help'.\n",
                     quarn::terminalText(parser.errorText().toStdString(), false).c_str());
        return 64;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"))) {
        QCoreApplication app(argc, argv);
        parser.process(app); // prints the answer and ends the program
        return 0;
    }

    quarn::RipperApplication app(argc, argv);
    app.setWindowIcon(quarn::applicationIcon());
    parser.process(app);

    quarn::MainWindow window;
    window.show();
    if (!parser.positionalArguments().isEmpty())
        window.openLater(parser.positionalArguments());
    return app.exec();
}
