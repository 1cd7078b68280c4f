#include "PrompterModel.h"

#include "core/PrompterSettings.h"
#include "scripts/ScriptLibrary.h"

#include <algorithm>

namespace tavilo {

PrompterModel::PrompterModel(
    MainLoop& loop, PreferencesStore& store, ScriptLibrary& library, const LocalizationManager& localization)
    // While the stored library cannot be read, a selection pointing into it is kept for when
    // it is repaired.
    : PrompterModel(loop, store, [&library](const Uuid& id) { return library.contains(id) || library.isMissingStoredItems(); })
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
    // Only a first launch (no marker and no file at all) keeps the defaults. A marker that is
    // there but damaged ("yes", 1), or missing from a file that is there, still means the store
    // holds the user's settings: they load key by key rather than being lost to the defaults.
    if (!m_store.contains(std::string(PrompterSettings::savedSessionKey)) && !m_store.foundFile())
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
