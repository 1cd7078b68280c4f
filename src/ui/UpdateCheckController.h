#pragma once

#include "UpdateCheckDialog.h"

#include "app/UpdateCheck.h"
#include "base/HttpFetch.h"
#include "base/MainLoop.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>


namespace tavilo {

// What the tray's "Check for Updates…" item calls: checks the release feed on a worker
// thread and shows the outcome in a dialog. It never checks on its own.
class UpdateCheckController {
public:
    // Fetches with libcurl. currentVersion is the running Tavilo's (QCoreApplication's
    // applicationVersion), also sent as the User-Agent "Tavilo/<version>".
    UpdateCheckController(MainLoop& loop, const PreferencesStore& preferences,
        const LocalizationManager& localization, std::string currentVersion);
    // Fetches with the given fetcher.
    UpdateCheckController(std::unique_ptr<HttpFetcher> fetcher, const PreferencesStore& preferences,
        const LocalizationManager& localization, std::string currentVersion);
    // Cancels a check under way and closes its dialog.
    ~UpdateCheckController();
    UpdateCheckController(const UpdateCheckController&) = delete;
    UpdateCheckController& operator=(const UpdateCheckController&) = delete;

    // Starts a check and returns at once; the dialog shows when the answer is in (within the
    // check's time limit). A request while a check runs is ignored. The dialog of an earlier
    // check that is still open is replaced.
    void checkForUpdates();
    bool isChecking() const { return m_checker.isChecking(); }

    // The dialog of the last check while it is open.
    QMessageBox* dialog() const { return m_dialog; }
    // Opens the new version's page; the desktop's browser unless replaced.
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    // Called after each check's dialog is shown.
    void setFinishedHandler(std::function<void(const UpdateCheckOutcome&)> handler) { m_finished = std::move(handler); }

    const UpdateChecker& checker() const { return m_checker; }

private:
    void show(const UpdateCheckOutcome& outcome);

    // Declared before the checker so it is destroyed after it: the checker's completions
    // then find it gone, and the fetcher's threads are cancelled last.
    std::unique_ptr<HttpFetcher> m_fetcher;
    UpdateChecker m_checker;
    const LocalizationManager& m_localization;
    UrlOpener m_openUrl = openUrlWithDesktop;
    std::function<void(const UpdateCheckOutcome&)> m_finished;
    QPointer<QMessageBox> m_dialog;
};

} // namespace tavilo
