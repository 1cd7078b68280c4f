/*
 * Builds the one-line state JSON by reading the prompter model and copying the panel, shell and
 * storage descriptors the caller filled in. ordered_json keeps keys in insertion order, so the
 * fields appear in the order they are written here.
 */
#include "StateReport.h"

#include "base/GraphemeText.h"

#include <nlohmann/json.hpp>

namespace tavilo {

std::string stateJson(const PrompterModel& model, const std::vector<PanelDescriptor>& panels, const ShellDescriptor& shell,
    const std::vector<NamedStoreHealth>& storage)
{
    using nlohmann::ordered_json;
    ordered_json state;
    state["isRunning"] = model.isRunning();
    state["isCountingDown"] = model.isCountingDown();
    state["countdownRemaining"] = model.countdownRemaining();
    state["readingMode"] = caseName(model.readingMode());
    state["displayMode"] = caseName(model.displayMode());
    state["isOverlayVisible"] = model.isOverlayVisible();
    state["speedPointsPerSecond"] = model.speedPointsPerSecond();
    state["fontSize"] = model.fontSize();
    // Counts grapheme clusters, so a letter with a combining accent counts as one character.
    state["scriptCharacters"] = graphemeCount(model.script());

    // Starting from an empty object makes "panels" {} rather than null when no panels are given;
    // two panels with the same surface leave only the later one.
    ordered_json byName = ordered_json::object();
    for (const PanelDescriptor& panel : panels) {
        const auto& f = panel.frame;
        byName[std::string(caseName(panel.surface))] = ordered_json {
            { "visible", panel.visible },
            { "frame", { { "x", f.x }, { "y", f.y }, { "width", f.width }, { "height", f.height } } },
            { "screen", panel.screenName ? ordered_json(*panel.screenName) : ordered_json(nullptr) },
        };
    }
    state["panels"] = std::move(byName);
    // "protocol" is written as null when the protocol string is empty.
    state["tray"] = ordered_json { { "available", shell.trayAvailable },
        { "protocol", shell.trayProtocol.empty() ? ordered_json(nullptr) : ordered_json(shell.trayProtocol) },
        { "menu", shell.trayMenu } };
    state["windows"] = shell.openWindows;
    // Like the panels, storage is {} when no stores are given; each store sits under its storeKey,
    // and a later duplicate key replaces the earlier one.
    ordered_json stores = ordered_json::object();
    for (const NamedStoreHealth& named : storage) {
        const StoreHealth& h = named.health;
        ordered_json kept = ordered_json::array();
        for (const auto& path : h.keptAside)
            kept.push_back(path.string());
        ordered_json store {
            { "path", h.path.string() },
            { "condition", std::string(storeConditionName(h.condition)) },
            { "lastError", h.lastError ? ordered_json(h.lastError->message) : ordered_json(nullptr) },
            { "keptAside", std::move(kept) },
        };
        // restoredFrom and recoveryNotLoaded appear only when set, unlike lastError, which is
        // written as null.
        if (h.restoredFrom)
            store["restoredFrom"] = h.restoredFrom->string();
        if (h.recoveryNotLoaded)
            store["recoveryNotLoaded"] = h.recoveryNotLoaded->string();
        stores[std::string(storeKey(named.store))] = std::move(store);
    }
    state["storage"] = std::move(stores);
    // Screen names and paths come from outside; broken UTF-8 in them is shown replaced.
    return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace tavilo
