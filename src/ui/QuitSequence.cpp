#include "QuitSequence.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

namespace tavilo {

QuitSequence::QuitSequence(AppDelegate& delegate, Options options, std::function<bool(const QString&)> saveScreenshot)
    : m_delegate(delegate)
    , m_options(std::move(options))
    , m_saveScreenshot(std::move(saveScreenshot))
{
    // Every way out of the event loop passes here, so the settings are saved whatever the cause.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.applicationWillTerminate(); });
    // The desktop session is ending: save now, since the process may be killed without a quit.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { m_delegate.sessionWillEnd(); });

    if (m_options.quitAfterSeconds)
        QTimer::singleShot(static_cast<int>(*m_options.quitAfterSeconds * 1000), this, [this] { requestQuit(); });
}

void QuitSequence::requestQuit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    if (m_options.screenshotPath && !(m_saveScreenshot && m_saveScreenshot(*m_options.screenshotPath)))
        std::fprintf(stderr, "tavilo: cannot save the screenshot to %s\n", qPrintable(*m_options.screenshotPath));
    QCoreApplication::quit();
}

} // namespace tavilo
