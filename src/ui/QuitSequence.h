#pragma once

#include "app/AppDelegate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavilo {

// The ways the process ends: the tray's Quit item, SIGTERM and SIGINT, the --quit-after timer
// and the end of the desktop session. Before the event loop is left, the screenshot the
// command line asked for is taken; every way out of the loop then runs the delegate's
// termination sequence, so the settings are saved whatever the cause.
class QuitSequence final : public QObject {
public:
    struct Options {
        std::optional<QString> screenshotPath; // taken just before quitting
        std::optional<double> quitAfterSeconds;
    };

    // `saveScreenshot` saves a PNG of the shown panel and says whether it could.
    QuitSequence(AppDelegate& delegate, Options options, std::function<bool(const QString& path)> saveScreenshot);

    // Takes the screenshot if one was asked for, then leaves the event loop. Only the first call counts.
    void requestQuit();

private:
    AppDelegate& m_delegate;
    Options m_options;
    std::function<bool(const QString&)> m_saveScreenshot;
    bool m_quitting = false;
};

} // namespace tavilo
