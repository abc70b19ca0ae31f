#include "ui/application.h"
#include "ui/imagelists.h"
#include "ui/quarnrip.h"

int main(int argc, char **argv)
{
    quarn::RipperApplication app(argc, argv);
    app.setWindowIcon(quarn::applicationIcon());
    quarn::TRipperUI window;
    quarn::RipperUI = &window;
    window.show();
    const int status = app.exec();
    quarn::RipperUI = nullptr;
    return status;
}
