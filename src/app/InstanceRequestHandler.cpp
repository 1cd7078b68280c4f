/*
 * Carries out parsed instance requests on the running application. Model changes and commands go
 * through the delegate. Screenshots, windows, panel descriptions and input catch-up go through
 * hooks, and any of those hooks may be empty. Most requests reply at once; a document request
 * replies when its import finishes, and a state request replies from a posted task. Those deferred
 * callbacks hold a weak pointer to m_alive and do nothing once the handler is gone.
 */
#include "InstanceRequestHandler.h"

#include "base/ScriptLimit.h"

namespace tavilo {

InstanceRequestHandler::InstanceRequestHandler(AppDelegate& delegate, Hooks hooks)
    : m_delegate(delegate)
    , m_hooks(std::move(hooks))
{
}

void InstanceRequestHandler::answer(const InstanceRequest& request, Reply reply)
{
    switch (request.kind) {
    case InstanceRequest::Kind::activate:
        m_delegate.model().isOverlayVisible = true;
        reply(InstanceReply::ok());
        return;
    case InstanceRequest::Kind::command:
        m_delegate.routeCommand(request.command);
        reply(InstanceReply::ok());
        return;
    case InstanceRequest::Kind::openWindow:
        // An empty hook gets the same answer as one that reports failure.
        if (m_hooks.openWindow && m_hooks.openWindow(request.window))
            reply(InstanceReply::ok());
        else
            reply(InstanceReply::error("this Tavilo has no " + std::string(windowName(request.window)) + " window yet"));
        return;
    case InstanceRequest::Kind::openDocument:
        // Answered once the document is read, so the asking `tavilo FILE` can say what failed.
        m_delegate.documents().importDocument(request.screenshotPath,
            [this, alive = std::weak_ptr<int>(m_alive), reply = std::move(reply)](ImportResult result) {
                if (alive.expired())
                    return;
                // A blank entry stands for no text. pasteScript may itself refuse a text as too
                // long, and that refusal is handled the same as the reader's textTooLong error.
                const ScriptEntry entry = result.text ? m_delegate.model().pasteScript(*result.text) : ScriptEntry::blank;
                const bool tooLong = entry == ScriptEntry::tooLong
                    || (result.error && result.error->kind == ScriptFileIOError::Kind::textTooLong);
                if (result.text && !tooLong) {
                    m_delegate.model().isOverlayVisible = true;
                    reply(InstanceReply::ok());
                    return;
                }
                // Our own refusal in the interface's language; the documents' errors keep their English.
                const std::string description = tooLong
                    ? m_delegate.localization().format(LK::scriptTooLong, { kMaxScriptMegabytes })
                    : result.error ? result.error->description()
                                   : "the document could not be read";
                if (m_hooks.documentFailed)
                    m_hooks.documentFailed(description);
                reply(InstanceReply::error(description));
            });
        return;
    case InstanceRequest::Kind::screenshot:
        if (m_hooks.saveScreenshot && m_hooks.saveScreenshot(request.screenshotPath))
            reply(InstanceReply::ok());
        else
            reply(InstanceReply::error("cannot save the screenshot to " + quotedForMessage(request.screenshotPath, 4096)));
        return;
    case InstanceRequest::Kind::state:
        if (m_hooks.catchUpWithInput)
            m_hooks.catchUpWithInput();
        // Posted after whatever the catching up posted, so it runs after those commands.
        m_delegate.loop().post([this, alive = std::weak_ptr<int>(m_alive), reply = std::move(reply)] {
            if (!alive.expired())
                reply(InstanceReply::ok(stateReport()));
        });
        return;
    }
    // Reached only for a kind value outside the enumerators handled above.
    reply(InstanceReply::error("unknown request"));
}

std::string InstanceRequestHandler::stateReport()
{
    return stateJson(m_delegate.model(), m_hooks.describePanels ? m_hooks.describePanels() : std::vector<PanelDescriptor> {},
        m_hooks.describeShell ? m_hooks.describeShell() : ShellDescriptor {}, m_delegate.storageHealth());
}

} // namespace tavilo
