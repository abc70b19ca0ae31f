#include "ui/application.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"

#include <QCommandLineParser>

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

    // The window's application object needs a display, but --help and
    // --version must answer without one (help2man runs them where there is
    // none): for them the application object is a QCoreApplication. Qt's
    // own options (-platform, ...) are known only to the window's object, so
    // a command line with options unknown here goes on to it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (parser.parse(arguments)
        && (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
            || parser.isSet(QStringLiteral("version")))) {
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
