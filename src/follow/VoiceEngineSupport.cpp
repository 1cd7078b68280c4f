/*
 * Reports whether a PocketSphinx model exists for the locale a voice engine would use, and where
 * that model would be installed when it does not.
 */
#include "VoiceEngineSupport.h"

namespace tavilo {

VoiceEngineSupport voiceEngineSupport(VoiceEngine engine, const std::string& language, const SphinxModelPaths& paths)
{
    // automatic and whisperMixed keep this locale derived from the language; the two fixed engines
    // override it.
    std::string locale = sphinxLocaleFor(language);
    switch (engine) {
    case VoiceEngine::appleZh:
        locale = "zh-CN";
        break;
    case VoiceEngine::appleEn:
        locale = "en-US";
        break;
    case VoiceEngine::automatic:
    case VoiceEngine::whisperMixed:
        // Both recognisers run on PocketSphinx: the same model serves either.
        break;
    }
    VoiceEngineSupport support;
    support.localeID = locale;
    support.runnable = findSphinxModel(locale, paths).has_value();
    support.modelFolder = paths.userFolderFor(locale);
    return support;
}

} // namespace tavilo
