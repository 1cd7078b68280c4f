#pragma once

#include "base/MainLoop.h"
#include "base/Published.h"
#include "base/Subscription.h"

#include <string>

namespace tavilo {

class PrompterModel;

// The short banner that names a newly chosen script: shown when the model's flash token
// changes, hidden 1.5 s after the latest change. A newer title restarts the wait.
class ScriptBanner {
public:
    static constexpr Duration kFadeIn = std::chrono::milliseconds(150);
    static constexpr Duration kShown = std::chrono::milliseconds(1500);
    static constexpr Duration kFadeOut = std::chrono::milliseconds(300);

    ScriptBanner(MainLoop& loop, const PrompterModel& model);
    ScriptBanner(const ScriptBanner&) = delete;
    ScriptBanner& operator=(const ScriptBanner&) = delete;

    // Whether the banner is (fading) in; views animate the change with kFadeIn and kFadeOut.
    const Published<bool>& visible() const { return m_visible; }
    const std::string& title() const { return m_title; }

private:
    MainLoop& m_loop;
    const PrompterModel& m_model;
    Published<bool> m_visible { false };
    std::string m_title;
    TimerHandle m_hideTask;
    Subscription m_tokenSubscription;
};

} // namespace tavilo
