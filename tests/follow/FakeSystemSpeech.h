/*
 * Provides test doubles for system speech recognition: a factory that records every request and
 * builds a fake engine per queued plan, engines that the test speaks through with say and end, and
 * permissions that answer at once or later. Each engine adds itself to the factory's live list
 * when built and removes itself when destroyed, so running() can find the newest started,
 * unstopped engine. Engines hold a reference to their factory, so the factory must outlive them.
 */
#pragma once

#include "follow/SpeechPermissions.h"
#include "follow/SystemSpeechEngine.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace tavilo::testing_support {

class FakeSystemFactory;

// A system recogniser run that the test speaks through.
class FakeSystemEngine final : public SystemSpeechEngine {
public:
    FakeSystemEngine(FakeSystemFactory& factory, bool available, bool supportsOnDevice, std::optional<SpeechError> startError);
    ~FakeSystemEngine() override;

    bool isAvailable() const override { return m_available; }
    bool supportsOnDevice() const override { return m_supportsOnDevice; }
    // A planned error is returned without marking the engine started, so running() never picks it.
    std::optional<SpeechError> start() override
    {
        if (m_startError)
            return m_startError;
        started = true;
        return std::nullopt;
    }
    void stop() override { stopped = true; }

    // Forwards to the base class's onText and onEnded, as a real recogniser's results and end
    // would.
    void say(const std::string& text) { onText(text); }
    void end(std::optional<SpeechError> error = std::nullopt) { onEnded(std::move(error)); }

    bool started = false;
    bool stopped = false;

private:
    FakeSystemFactory& m_factory;
    bool m_available;
    bool m_supportsOnDevice;
    std::optional<SpeechError> m_startError;
};

class FakeSystemFactory final : public SystemSpeechEngineFactory {
public:
    struct Plan {
        bool available = true;
        bool supportsOnDevice = true;
        std::optional<SpeechError> startError;
    };

    std::unique_ptr<SystemSpeechEngine> create(const SystemRecognizerRequest& request) override
    {
        creations.push_back({ request.localeID, request.requireOnDevice });
        scripts.push_back(request.script);
        const bool requireOnDevice = request.requireOnDevice;
        // Plans are used first in, first out, one per create; once the queue is empty, defaultPlan
        // applies.
        Plan plan = plans.empty() ? defaultPlan : plans.front();
        if (!plans.empty())
            plans.pop_front();
        // As the adapter does: requiring on-device recognition the recogniser lacks fails.
        auto error = plan.startError;
        // Precedence: an explicit startError first, then an unavailable recogniser, then a missing
        // on-device mode. For example, a plan that is unavailable and lacks on-device support with
        // on-device required gives noRecognizerError.
        if (!error && !plan.available)
            error = SystemSpeechEngine::noRecognizerError();
        if (!error && requireOnDevice && !plan.supportsOnDevice)
            error = SystemSpeechEngine::onDeviceUnavailableError();
        return std::make_unique<FakeSystemEngine>(*this, plan.available, plan.supportsOnDevice, error);
    }

    // The newest engine that still exists and was started.
    FakeSystemEngine* running() const
    {
        // Scans from the back so that the most recently built engine wins.
        for (auto it = live.rbegin(); it != live.rend(); ++it) {
            if ((*it)->started && !(*it)->stopped)
                return *it;
        }
        return nullptr;
    }

    Plan defaultPlan;
    std::deque<Plan> plans;
    std::vector<std::pair<std::string, bool>> creations; // (locale, on device required)
    std::vector<std::shared_ptr<const RecognitionScript>> scripts; // one per creation
    std::vector<FakeSystemEngine*> live;
};

inline FakeSystemEngine::FakeSystemEngine(
    FakeSystemFactory& factory, bool available, bool supportsOnDevice, std::optional<SpeechError> startError)
    : m_factory(factory)
    , m_available(available)
    , m_supportsOnDevice(supportsOnDevice)
    , m_startError(std::move(startError))
{
    m_factory.live.push_back(this);
}

inline FakeSystemEngine::~FakeSystemEngine()
{
    // Removes this engine from live, so running() never returns a destroyed engine.
    std::erase(m_factory.live, this);
}

// Answers as configured, at once or when the test says.
class FakePermissions final : public SpeechPermissions {
public:
    void requestMicrophoneAccess(std::function<void(bool)> answer) override
    {
        ++microphoneRequests;
        // When deferred, the answer waits in pendingMicrophone for the test to call it; a second
        // request replaces one that is still waiting.
        if (deferred)
            pendingMicrophone = std::move(answer);
        else
            answer(microphone);
    }
    void requestSpeechAuthorization(std::function<void(bool)> answer) override
    {
        ++speechRequests;
        // Speech authorization is always answered at once, even when deferred is set.
        answer(speech);
    }

    bool microphone = true;
    bool speech = true;
    bool deferred = false;
    std::function<void(bool)> pendingMicrophone;
    int microphoneRequests = 0;
    int speechRequests = 0;
};

} // namespace tavilo::testing_support
