/*
 * Each change of the model's flash token copies the script's title, shows the banner and schedules
 * hiding it after kShown; the title is stored before visibility flips, so observers see it.
 */
#include "ScriptBanner.h"

#include "core/PrompterModel.h"

namespace tavilo {

ScriptBanner::ScriptBanner(MainLoop& loop, const PrompterModel& model)
    : m_loop(loop)
    , m_model(model)
{
    m_tokenSubscription = m_model.scriptFlashToken.observeChanges([this](const Uuid&) {
        m_title = m_model.scriptFlashTitle();
        m_hideTask = m_loop.schedule(kShown, [this] { m_visible = false; });
        m_visible = true;
    });
}

} // namespace tavilo
