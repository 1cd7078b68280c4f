#pragma once

#include "base/VoiceEngine.h"
#include "follow/SphinxScriptModel.h"

#include <string>

namespace tavilo {

// Whether this machine can run a voice engine for a language, and if not, what is missing.
struct VoiceEngineSupport {
    bool runnable = false;
    std::string localeID;                  // the model the engine would use ("en-US", "zh-CN")
    std::filesystem::path modelFolder;     // where that model would go when it is not installed
};

// Can this machine run voice engine `engine` for `language` ("en-US", "zh-CN", or a language
// code "en", "zh")? `automatic` uses the language as given; `appleZh` and `appleEn` their
// own locales; `whisperMixed` the word-timed engine's model for the language. Pure apart from
// looking for the model folders.
VoiceEngineSupport voiceEngineSupport(
    VoiceEngine engine, const std::string& language, const SphinxModelPaths& paths = SphinxModelPaths::fromEnvironment());

inline bool canRunVoiceEngine(
    VoiceEngine engine, const std::string& language, const SphinxModelPaths& paths = SphinxModelPaths::fromEnvironment())
{
    return voiceEngineSupport(engine, language, paths).runnable;
}

} // namespace tavilo
