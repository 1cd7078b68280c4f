/*
 * Joins a fetcher, an UpdateChecker and a message box: checkForUpdates hands the checker a
 * completion that calls show. show closes any earlier box, builds the message from the outcome and
 * the running version, keeps the new box in a QPointer and then calls the finished handler.
 */
#include "UpdateCheckController.h"

#include "platform/net/CurlHttpFetcher.h"

#include <QMessageBox>

namespace tavilo {

UpdateCheckController::UpdateCheckController(MainLoop& loop, const PreferencesStore& preferences,
    const LocalizationManager& localization, std::string currentVersion)
    : UpdateCheckController(std::make_unique<CurlHttpFetcher>(loop), preferences, localization, std::move(currentVersion))
{
}

UpdateCheckController::UpdateCheckController(std::unique_ptr<HttpFetcher> fetcher,
    const PreferencesStore& preferences, const LocalizationManager& localization, std::string currentVersion)
    : m_fetcher(std::move(fetcher))
    , m_checker(*m_fetcher, preferences, std::move(currentVersion))
    , m_localization(localization)
{
}

UpdateCheckController::~UpdateCheckController()
{
    // m_dialog is a QPointer, so data() is null once the box has closed and deleted itself, and
    // deleting null does nothing.
    delete m_dialog.data();
}

void UpdateCheckController::checkForUpdates()
{
    m_checker.check([this](const UpdateCheckOutcome& outcome) { show(outcome); });
}

void UpdateCheckController::show(const UpdateCheckOutcome& outcome)
{
    // The newest answer is the one that counts; an older box would only contradict it.
    if (m_dialog)
        m_dialog->close();
    const UpdateMessage message = updateMessage(outcome, m_checker.currentVersion(), m_localization);
    // The QPointer clears itself when the box closes, so later calls can test m_dialog without
    // holding a freed box.
    m_dialog = showUpdateMessage(message, m_openUrl);
    if (m_finished)
        m_finished(outcome);
}

} // namespace tavilo
