#include "ui/application.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"

int main(int argc, char **argv)
{
    quarn::RipperApplication app(argc, argv);
    app.setWindowIcon(quarn::applicationIcon());
    quarn::MainWindow window;
    window.show();
    return app.exec();
}
