#pragma once

#include "follow/SystemSpeechEngine.h"
#include "follow/WordTimedSpeechEngine.h"

namespace tavilo {

// Stands in for the recognisers while none is installed: the controller then reports voice
// follow as unavailable instead of the panel's button doing nothing.
class UnavailableRecognizers final : public SystemSpeechEngineFactory, public WordTimedEngineFactory {
public:
    std::unique_ptr<SystemSpeechEngine> create(const SystemRecognizerRequest&) override { return nullptr; }
    void createEngine(const WordTimedEngineRequest&, std::function<void(EngineCreation)> done) override
    {
        done({ nullptr, SpeechError { "Tavilo", 2, "no speech model is installed" } });
    }
};

} // namespace tavilo
