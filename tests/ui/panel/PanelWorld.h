#pragma once

#include "app/AppDelegate.h"
#include "base/ManualLoop.h"

#include "OffscreenQt.h"
#include "TempDir.h"

namespace tavilo {

// The application's services on virtual time, for the panels under test.
class PanelWorld : public OffscreenQtTest {
protected:
    TempDir home;
    ManualLoop loop;
    PreferencesStore store;
    NotificationCenter notifications;
    AppDelegate app { loop, store, notifications, AppPaths::underRoot(home.path()) };
};

} // namespace tavilo
