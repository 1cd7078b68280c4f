#include "PrompterModel.h"

#include "core/PrompterSettings.h"
#include "scripts/ScriptLibrary.h"

#include <algorithm>

namespace tavilo {

PrompterModel::PrompterModel(
    MainLoop& loop, PreferencesStore& store, ScriptLibrary& library, const LocalizationManager& localization)
    : PrompterModel(loop, store, [&library](const Uuid& id) { return library.contains(id); })
{
    m_library = &library;
    m_localization = &localization;
}

PrompterModel::PrompterModel(MainLoop& loop, PreferencesStore& store, std::function<bool(const Uuid&)> libraryContains)
    : m_loop(loop)
    , m_store(store)
    , m_libraryContains(std::move(libraryContains))
{
    PrompterSettings::applyInitialValues(*this);
    m_parsedScript = script();
    cueScript = CueScript::parse(m_parsedScript);
    // Registered first, so the outline is current before any other observer of the script runs.
    m_scriptRule = script.observeChanges([this](const std::string& text) {
        if (text == m_parsedScript)
            return;
        m_parsedScript = text;
        cueScript = CueScript::parse(text);
    });
}

double PrompterModel::snapSpeed(double v)
{
    const double c = v <= 10 ? 10 : std::min(v, 300.0);
    return 5 * std::round(c / 5); // std::round takes halves away from zero
}

void PrompterModel::loadSettings()
{
    // A store that was never saved by a session holds nothing of ours, even when other keys
    // are present. A marker that is there but damaged ("yes", 1) still marks a saved session:
    // its settings load key by key rather than being lost to the defaults.
    if (!m_store.contains(std::string(PrompterSettings::savedSessionKey)))
        return;
    // A loaded session always starts stopped, whatever the store says.
    m_countdownTask.cancel();
    isRunning = false;
    isCountingDown = false;
    countdownRemaining = 0;
    hasStartedSession = false;
    m_shouldUseCountdownOnNextStart = true;
    PrompterSettings::load(*this);
}

void PrompterModel::saveSettings()
{
    PrompterSettings::save(*this);
}

Source<Unit> PrompterModel::watchedSettingsChanged() const
{
    return PrompterSettings::watchedChanges(*this);
}

} // namespace tavilo
