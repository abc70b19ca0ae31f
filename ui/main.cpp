#include "ui/application.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"

#include <QCommandLineParser>

int main(int argc, char **argv)
{
    quarn::RipperApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral(QUARN_VERSION));
    app.setWindowIcon(quarn::applicationIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quarn Ripper: browses a Quarn REZ archive, rips its files and previews its DTX textures."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("archive"), QStringLiteral("The REZ archive to open at start."),
                                 QStringLiteral("[ARCHIVE]"));
    parser.process(app);

    quarn::MainWindow window;
    window.show();
    if (!parser.positionalArguments().isEmpty())
        window.openLater(parser.positionalArguments().constFirst());
    return app.exec();
}
