#include "OffscreenQt.h"

#include <QApplication>
#include <QIcon>
#include <QInputDevice>

namespace tavilo {

QApplication& offscreenApplication()
{
    static int argc = 1;
    static char name[] = "tavilo_ui_tests";
    static char* argv[] = { name, nullptr };
    // The platform is chosen when the application is made. A test program may ask for the
    // offscreen platform with options of its own (a layout of several screens).
    if (!QCoreApplication::instance() && !qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // WORKAROUND: Qt keeps its list of input devices in a global made on first use. Made
    // after this static application, it would be gone before the application deletes the
    // pointing device that a synthesised wheel or mouse event creates, and the program would
    // crash on its way out. Making the list first keeps it until after the application.
    [[maybe_unused]] static const bool devicesListed = !QInputDevice::devices().isEmpty();
    // The same holds for the cache of themed icons, made by the first one asked for.
    [[maybe_unused]] static const bool iconCacheMade = QIcon::fromTheme(QStringLiteral("tavilo-none")).isNull();
    static QApplication app(argc, argv);
    return app;
}

} // namespace tavilo
