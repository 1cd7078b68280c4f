#include "OffscreenQt.h"

#include <QApplication>

namespace tavilo {

QApplication& offscreenApplication()
{
    static int argc = 1;
    static char name[] = "tavilo_ui_tests";
    static char* argv[] = { name, nullptr };
    // The platform is chosen when the application is made.
    if (!QCoreApplication::instance())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

} // namespace tavilo
